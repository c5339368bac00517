/* The public header compiles as C, links against the shared library, and on
 * a 32-bit build puts every record field at its published offset. */
#include <deco/deco.h>
#include <stddef.h>
#include <stdio.h>

/* One row of the layout table: the offset the compiler gives a field beside the number it must
   have. The name is there for the failure message. */
struct field { const char *name; size_t actual; size_t expected; };

/* Exit status 0 needs Deco_GetParam(0) to return NULL, as no channel has been created here, and on
   a 32-bit build a layout without mismatches too. The included headers must define UINTPTR_MAX:
   the preprocessor takes an unknown name as 0, which would select the other branch and leave the
   table out. */
int main(void) {
#if UINTPTR_MAX == 0xFFFFFFFFu
    /* The numbers hold for 4-byte pointers; with 8-byte ones the offsets from cursor.data on would
       change. Rows follow the order of the record, so a field that grows or shrinks shifts the
       rows after it, and the first one reported points to the place just before it. For example,
       the four one-byte fields at 160 to 163 fill one word, which lets dateX follow at 164 without
       padding. */
    const struct field fields[] = {
        {"slot", offsetof(DecoPlayer, slot), 0}, {"busy", offsetof(DecoPlayer, busy), 4},
        {"width", offsetof(DecoPlayer, width), 8}, {"height", offsetof(DecoPlayer, height), 12},
        {"mbCols", offsetof(DecoPlayer, mbCols), 16}, {"mbRows", offsetof(DecoPlayer, mbRows), 20},
        {"chromaWidth", offsetof(DecoPlayer, chromaWidth), 24},
        {"chromaHeight", offsetof(DecoPlayer, chromaHeight), 28},
        {"blocksPerMb", offsetof(DecoPlayer, blocksPerMb), 32},
        {"optionFlags", offsetof(DecoPlayer, optionFlags), 36},
        {"pictureType", offsetof(DecoPlayer, pictureType), 52},
        {"rowFlag", offsetof(DecoPlayer, rowFlag), 56},
        {"quantiser", offsetof(DecoPlayer, quantiser), 60},
        {"weightMode", offsetof(DecoPlayer, weightMode), 64},
        {"frameRate", offsetof(DecoPlayer, frameRate), 68},
        {"osdYear", offsetof(DecoPlayer, osdYear), 72}, {"osdMonth", offsetof(DecoPlayer, osdMonth), 76},
        {"osdDay", offsetof(DecoPlayer, osdDay), 80}, {"osdHour", offsetof(DecoPlayer, osdHour), 84},
        {"osdMinute", offsetof(DecoPlayer, osdMinute), 88},
        {"osdSecond", offsetof(DecoPlayer, osdSecond), 92}, {"title", offsetof(DecoPlayer, title), 96},
        {"dateShown", offsetof(DecoPlayer, dateShown), 160},
        {"titleShown", offsetof(DecoPlayer, titleShown), 161},
        {"layoutByte", offsetof(DecoPlayer, layoutByte), 162},
        {"flagsByte", offsetof(DecoPlayer, flagsByte), 163}, {"dateX", offsetof(DecoPlayer, dateX), 164},
        {"dateY", offsetof(DecoPlayer, dateY), 168}, {"titleX", offsetof(DecoPlayer, titleX), 172},
        {"titleY", offsetof(DecoPlayer, titleY), 176},
        {"dateChanged", offsetof(DecoPlayer, dateChanged), 180},
        {"titleChanged", offsetof(DecoPlayer, titleChanged), 184},
        {"cursor.data", offsetof(DecoPlayer, cursor.data), 188},
        {"cursor.length", offsetof(DecoPlayer, cursor.length), 192},
        {"cursor.bitPos", offsetof(DecoPlayer, cursor.bitPos), 196},
        {"cursor.coefBlocks", offsetof(DecoPlayer, cursor.coefBlocks), 200},
        {"cursorRef", offsetof(DecoPlayer, cursorRef), 1736},
        {"maskTable", offsetof(DecoPlayer, maskTable), 1740},
        {"maskBlock", offsetof(DecoPlayer, maskBlock), 1744},
        {"motionVectors", offsetof(DecoPlayer, motionVectors), 1748},
        {"mbTypes", offsetof(DecoPlayer, mbTypes), 264548},
        {"headerValue22", offsetof(DecoPlayer, headerValue22), 290828},
        {"headerValue16", offsetof(DecoPlayer, headerValue16), 290832},
        {"inputBuffer", offsetof(DecoPlayer, inputBuffer), 290836},
        {"writeOffset", offsetof(DecoPlayer, writeOffset), 290840},
        {"unitStart", offsetof(DecoPlayer, unitStart), 290844},
        {"currentStore", offsetof(DecoPlayer, currentStore), 290848},
        {"referenceStore", offsetof(DecoPlayer, referenceStore), 290864},
        {"targetStore", offsetof(DecoPlayer, targetStore), 290880},
        {"audioFrameCount", offsetof(DecoPlayer, audioFrameCount), 290896},
        {"reservedA", offsetof(DecoPlayer, reservedA), 290900},
        {"reservedB", offsetof(DecoPlayer, reservedB), 290904},
        {"waveSlot", offsetof(DecoPlayer, waveSlot), 291420},
        {"audioPlaying", offsetof(DecoPlayer, audioPlaying), 291424},
        {"bufNum", offsetof(DecoPlayer, bufNum), 291428},
        {"ringWrite", offsetof(DecoPlayer, ringWrite), 291432},
        {"ringRead", offsetof(DecoPlayer, ringRead), 291436},
        {"ringBacklog", offsetof(DecoPlayer, ringBacklog), 291440},
        {"delayNum", offsetof(DecoPlayer, delayNum), 291444},
        {"refilling", offsetof(DecoPlayer, refilling), 291448},
        {"ringMemory", offsetof(DecoPlayer, ringMemory), 291452},
        {"textX", offsetof(DecoPlayer, textX), 291456}, {"textY", offsetof(DecoPlayer, textY), 291460},
        {"text", offsetof(DecoPlayer, text), 291464},
        {"reservedC", offsetof(DecoPlayer, reservedC), 291720},
        {"endOfData", offsetof(DecoPlayer, endOfData), 291724},
        {"adpcmFrames", offsetof(DecoPlayer, adpcmFrames), 291728},
        {"audioKind", offsetof(DecoPlayer, audioKind), 291732},
    };
    int failures = 0;
    /* The row count comes from the array itself, so a new row is checked without further changes.
       This works only while fields is an array in scope, not a pointer to one. */
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
        /* A mismatch is counted and the loop goes on, so one run lists all the fields that moved. */
        if (fields[i].actual != fields[i].expected) {
            printf("%s at %zu, expected %zu\n", fields[i].name, fields[i].actual, fields[i].expected);
            ++failures;
        }
    }
    /* Offsets cannot show a change behind the start of the last field. audioKind at 291732 plus
       its 4 bytes gives 291736; a field appended after it, or padding at the end, would show only
       here. */
    if (sizeof(DecoPlayer) != 291736) {
        printf("sizeof(DecoPlayer) = %zu, expected 291736\n", sizeof(DecoPlayer));
        ++failures;
    }
    /* The first number counts table rows only, while the second includes the size check, so one
       moved field together with a wrong size reports 2 wrong. */
    printf("%zu fields checked on a 32-bit build, %d wrong\n", sizeof fields / sizeof fields[0], failures);
    /* A wrong layout ends the program before the library call below, so that call's answer is not
       looked at in this case. */
    if (failures) return 1;
#else
    /* Here the size is only printed for information and compared with nothing; the test then rests
       on the library call alone. */
    printf("64-bit build: sizeof(DecoPlayer) = %zu\n", sizeof(DecoPlayer));
#endif
    /* The library links and answers from C. */
    return Deco_GetParam(0) == NULL ? 0 : 1;
}
