// The record is read by hosts at fixed byte offsets; on a 32-bit build the
// compiler must lay it out exactly so.
#include <cstddef>
#include <cstdint>

#include "deco/deco.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
#define DECO_AT(field, offset) static_assert(offsetof(DecoPlayer, field) == (offset), #field)
DECO_AT(slot, 0);
DECO_AT(busy, 4);
DECO_AT(width, 8);
DECO_AT(height, 12);
DECO_AT(mbCols, 16);
DECO_AT(mbRows, 20);
DECO_AT(chromaWidth, 24);
DECO_AT(chromaHeight, 28);
DECO_AT(blocksPerMb, 32);
DECO_AT(optionFlags, 36);
DECO_AT(pictureType, 52);
DECO_AT(rowFlag, 56);
DECO_AT(quantiser, 60);
DECO_AT(weightMode, 64);
DECO_AT(frameRate, 68);
DECO_AT(osdYear, 72);
DECO_AT(osdMonth, 76);
DECO_AT(osdDay, 80);
DECO_AT(osdHour, 84);
DECO_AT(osdMinute, 88);
DECO_AT(osdSecond, 92);
DECO_AT(title, 96);
DECO_AT(dateShown, 160);
DECO_AT(titleShown, 161);
DECO_AT(layoutByte, 162);
DECO_AT(flagsByte, 163);
DECO_AT(dateX, 164);
DECO_AT(dateY, 168);
DECO_AT(titleX, 172);
DECO_AT(titleY, 176);
DECO_AT(dateChanged, 180);
DECO_AT(titleChanged, 184);
DECO_AT(cursor, 188);
DECO_AT(cursor.data, 188);
DECO_AT(cursor.length, 192);
DECO_AT(cursor.bitPos, 196);
DECO_AT(cursor.coefBlocks, 200);
DECO_AT(cursorRef, 1736);
DECO_AT(maskTable, 1740);
DECO_AT(maskBlock, 1744);
DECO_AT(motionVectors, 1748);
DECO_AT(mbTypes, 264548);
DECO_AT(headerValue22, 290828);
DECO_AT(headerValue16, 290832);
DECO_AT(inputBuffer, 290836);
DECO_AT(writeOffset, 290840);
DECO_AT(unitStart, 290844);
DECO_AT(currentStore, 290848);
DECO_AT(referenceStore, 290864);
DECO_AT(targetStore, 290880);
DECO_AT(audioFrameCount, 290896);
DECO_AT(reservedA, 290900);
DECO_AT(reservedB, 290904);
DECO_AT(waveSlot, 291420);
DECO_AT(audioPlaying, 291424);
DECO_AT(bufNum, 291428);
DECO_AT(ringWrite, 291432);
DECO_AT(ringRead, 291436);
DECO_AT(ringBacklog, 291440);
DECO_AT(delayNum, 291444);
DECO_AT(refilling, 291448);
DECO_AT(ringMemory, 291452);
DECO_AT(textX, 291456);
DECO_AT(textY, 291460);
DECO_AT(text, 291464);
DECO_AT(reservedC, 291720);
DECO_AT(endOfData, 291724);
DECO_AT(adpcmFrames, 291728);
DECO_AT(audioKind, 291732);
static_assert(sizeof(DecoPlayer) == 291736, "record size");
#undef DECO_AT
#endif

// The first versions of the extension structs; later fields only go after.
static_assert(DECO_CHANNEL_STATS_V1_SIZE == 104 && offsetof(DecoChannelStats, unitsTaken) == 8 &&
                  offsetof(DecoChannelStats, driftCorrections) == 96 &&
                  offsetof(DecoChannelStats, picturesDamaged) == 104 && sizeof(DecoChannelStats) == 144,
              "DecoChannelStats layout");
static_assert(sizeof(DecoOverlay) == 384 && offsetof(DecoOverlay, dateShown) == 28 &&
                  offsetof(DecoOverlay, dateX) == 32 && offsetof(DecoOverlay, title) == 64 &&
                  offsetof(DecoOverlay, text) == 128,
              "DecoOverlay layout");
