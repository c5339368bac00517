// The record is read by hosts at fixed byte offsets; the compiler must lay
// it out exactly so, on 32-bit and on 64-bit builds.
#include <cstddef>
#include <cstdint>

#include "deco/deco.h"

// One row a field: its offset in the 32-bit record, then in the 64-bit one
// (the same fields in the same order, pointers 8 bytes, natural alignment;
// Windows x64 and the 64-bit Unix systems lay it out alike).
#if UINTPTR_MAX == 0xFFFFFFFFu
#define DECO_AT(field, offset32, offset64) static_assert(offsetof(DecoPlayer, field) == (offset32), #field)
#define DECO_RECORD_BYTES 291736
#else
#define DECO_AT(field, offset32, offset64) static_assert(offsetof(DecoPlayer, field) == (offset64), #field)
#define DECO_RECORD_BYTES 291824
#endif
DECO_AT(slot, 0, 0);
DECO_AT(busy, 4, 4);
DECO_AT(width, 8, 8);
DECO_AT(height, 12, 12);
DECO_AT(mbCols, 16, 16);
DECO_AT(mbRows, 20, 20);
DECO_AT(chromaWidth, 24, 24);
DECO_AT(chromaHeight, 28, 28);
DECO_AT(blocksPerMb, 32, 32);
DECO_AT(optionFlags, 36, 36);
DECO_AT(pictureType, 52, 52);
DECO_AT(rowFlag, 56, 56);
DECO_AT(quantiser, 60, 60);
DECO_AT(weightMode, 64, 64);
DECO_AT(frameRate, 68, 68);
DECO_AT(osdYear, 72, 72);
DECO_AT(osdMonth, 76, 76);
DECO_AT(osdDay, 80, 80);
DECO_AT(osdHour, 84, 84);
DECO_AT(osdMinute, 88, 88);
DECO_AT(osdSecond, 92, 92);
DECO_AT(title, 96, 96);
DECO_AT(dateShown, 160, 160);
DECO_AT(titleShown, 161, 161);
DECO_AT(layoutByte, 162, 162);
DECO_AT(flagsByte, 163, 163);
DECO_AT(dateX, 164, 164);
DECO_AT(dateY, 168, 168);
DECO_AT(titleX, 172, 172);
DECO_AT(titleY, 176, 176);
DECO_AT(dateChanged, 180, 180);
DECO_AT(titleChanged, 184, 184);
DECO_AT(cursor, 188, 192);
DECO_AT(cursor.data, 188, 192);
DECO_AT(cursor.length, 192, 200);
DECO_AT(cursor.bitPos, 196, 204);
DECO_AT(cursor.coefBlocks, 200, 208);
DECO_AT(cursorRef, 1736, 1744);
DECO_AT(maskTable, 1740, 1752);
DECO_AT(maskBlock, 1744, 1760);
DECO_AT(motionVectors, 1748, 1768);
DECO_AT(mbTypes, 264548, 264568);
DECO_AT(headerValue22, 290828, 290848);
DECO_AT(headerValue16, 290832, 290852);
DECO_AT(inputBuffer, 290836, 290856);
DECO_AT(writeOffset, 290840, 290864);
DECO_AT(unitStart, 290844, 290868);
DECO_AT(currentStore, 290848, 290872);
DECO_AT(referenceStore, 290864, 290904);
DECO_AT(targetStore, 290880, 290936);
DECO_AT(audioFrameCount, 290896, 290968);
DECO_AT(reservedA, 290900, 290972);
DECO_AT(reservedB, 290904, 290976);
DECO_AT(waveSlot, 291420, 291492);
DECO_AT(audioPlaying, 291424, 291496);
DECO_AT(bufNum, 291428, 291500);
DECO_AT(ringWrite, 291432, 291504);
DECO_AT(ringRead, 291436, 291508);
DECO_AT(ringBacklog, 291440, 291512);
DECO_AT(delayNum, 291444, 291516);
DECO_AT(refilling, 291448, 291520);
DECO_AT(ringMemory, 291452, 291528);
DECO_AT(textX, 291456, 291536);
DECO_AT(textY, 291460, 291540);
DECO_AT(text, 291464, 291544);
DECO_AT(reservedC, 291720, 291800);
DECO_AT(endOfData, 291724, 291804);
DECO_AT(adpcmFrames, 291728, 291808);
DECO_AT(audioKind, 291732, 291816);
static_assert(sizeof(DecoPlayer) == DECO_RECORD_BYTES, "record size");
#undef DECO_AT
#undef DECO_RECORD_BYTES

// The first versions of the extension structs; later fields only go after.
static_assert(DECO_CHANNEL_STATS_V1_SIZE == 104 && offsetof(DecoChannelStats, unitsTaken) == 8 &&
                  offsetof(DecoChannelStats, driftCorrections) == 96 &&
                  offsetof(DecoChannelStats, picturesDamaged) == 104 && sizeof(DecoChannelStats) == 144,
              "DecoChannelStats layout");
static_assert(sizeof(DecoOverlay) == 384 && offsetof(DecoOverlay, dateShown) == 28 &&
                  offsetof(DecoOverlay, dateX) == 32 && offsetof(DecoOverlay, title) == 64 &&
                  offsetof(DecoOverlay, text) == 128,
              "DecoOverlay layout");
