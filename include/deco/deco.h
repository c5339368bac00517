/*
 * deco: decoder library for hosts that show many compressed audio-video
 * channels at once.
 *
 * The host starts the library with Deco_Init, opens up to 64 channels with
 * Deco_CreatePlayer, hands each channel one stream unit at a time with
 * Deco_PutStreamData, takes decoded pictures with Deco_GetPicture and reads
 * the channel's record (picture size, header values, overlay date, texts and
 * their positions) through Deco_GetParam. Deco_Clear ends the library.
 *
 * Failure results: every channel function fails for an index outside 0..63,
 * for a channel that is not open, before Deco_Init and after Deco_Clear. A
 * function returning int32_t then returns -1 and changes nothing; a function
 * with a pointer out-parameter also stores a null pointer there (when the
 * out-parameter itself is not null). Deco_DeletePlayer has no result and then
 * does nothing. Exceptions are noted at the functions.
 *
 * All integers are 32-bit signed. Pictures are planar YUV 4:2:0: W x H luma
 * bytes, then (W/2) x (H/2) U bytes, then (W/2) x (H/2) V bytes.
 */
#ifndef DECO_DECO_H
#define DECO_DECO_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(DECO_BUILDING_LIBRARY)
#    define DECO_API __declspec(dllexport)
#  else
#    define DECO_API
#  endif
#  define DECO_CALL __cdecl
#else
#  if defined(DECO_BUILDING_LIBRARY)
#    define DECO_API __attribute__((visibility("default")))
#  else
#    define DECO_API
#  endif
#  if defined(__i386__)
#    define DECO_CALL __attribute__((cdecl))
#  else
#    define DECO_CALL
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Feature flags returned by check_cpu_features. */
#define CPU_MMX      0x01
#define CPU_MMXEXT   0x02
#define CPU_SSE      0x04
#define CPU_SSE2     0x08
#define CPU_3DNOW    0x10
#define CPU_3DNOWEXT 0x20
#define CPU_TSC      0x40

/* The channel's bit reader and its coefficient buffer. */
typedef struct StreamCursor {
    const uint8_t *data;       /* first byte of the unit being decoded */
    int32_t length;            /* the unit's length in bytes */
    int32_t bitPos;            /* bits consumed since the start of the unit */
    int16_t coefBlocks[12][64];/* blocks 0..5: Y1 Y2 Y3 Y4 Cb Cr of one macroblock */
} StreamCursor;

/* Four pointers into one frame-store block: Y, U, V planes and the PCM area
 * of one unit (30 frames of 640 bytes). */
typedef struct FrameStore {
    uint8_t *y;
    uint8_t *u;
    uint8_t *v;
    uint8_t *pcm;
} FrameStore;

/* The per-channel context record, read by the host through Deco_GetParam.
 * On a 32-bit build every field lies at the byte offset of the published
 * layout (291,736 bytes in all); on a 64-bit build pointers take 8 bytes and
 * the fields keep their order and widths with natural alignment. Fields the
 * host reads: width, height, headerValue22, headerValue16, the osd* date,
 * title, dateShown, titleShown, layoutByte, flagsByte, dateX, dateY, titleX,
 * titleY, dateChanged, titleChanged, ringBacklog, textX, textY, text. */
typedef struct DecoPlayer {
    int32_t slot;              /* channel index; -1 while free */
    int32_t busy;              /* 1 while the picture ring is replaced */
    int32_t width;
    int32_t height;
    int32_t mbCols;
    int32_t mbRows;
    int32_t chromaWidth;
    int32_t chromaHeight;
    int32_t blocksPerMb;
    int32_t optionFlags[4];
    int32_t pictureType;       /* 1 inter, 0 intra */
    int32_t rowFlag;
    int32_t quantiser;
    int32_t weightMode;
    int32_t frameRate;
    int32_t osdYear;
    int32_t osdMonth;
    int32_t osdDay;
    int32_t osdHour;
    int32_t osdMinute;
    int32_t osdSecond;
    char title[64];
    uint8_t dateShown;         /* 0x80 when the date is to be shown */
    uint8_t titleShown;        /* 0x40 when the title is to be shown */
    uint8_t layoutByte;
    uint8_t flagsByte;
    int32_t dateX;
    int32_t dateY;
    int32_t titleX;
    int32_t titleY;
    int32_t dateChanged;       /* set to 1 by the library; cleared by the host */
    int32_t titleChanged;      /* set to 1 by the library; cleared by the host */
    StreamCursor cursor;
    StreamCursor *cursorRef;
    uint8_t *maskTable;
    uint8_t *maskBlock;
    int32_t motionVectors[2][5][73][90];
    int32_t mbTypes[73][90];
    int32_t headerValue22;
    int32_t headerValue16;
    uint8_t *inputBuffer;
    int32_t writeOffset;
    int32_t unitStart;
    FrameStore currentStore;
    FrameStore referenceStore;
    FrameStore targetStore;
    int32_t audioFrameCount;
    int32_t reservedA;
    int32_t reservedB[129];
    int32_t waveSlot;
    int32_t audioPlaying;
    int32_t bufNum;
    int32_t ringWrite;
    int32_t ringRead;
    int32_t ringBacklog;
    int32_t delayNum;
    int32_t refilling;
    uint8_t *ringMemory;
    int32_t textX;
    int32_t textY;
    char text[256];
    int32_t reservedC;
    int32_t endOfData;
    uint8_t *adpcmFrames;
    int32_t audioKind;         /* 1 ADPCM, 0 16-bit PCM */
} DecoPlayer;

/* Library lifecycle. Deco_Init returns 0, also when the library is already
 * started, and -1 when its memory cannot be allocated. Deco_Clear deletes the
 * channels still open, ends the pacing thread, waits while sound still plays
 * (at most 460 ms) and returns the status of the last wave-device close (0 on
 * success; 0 when no device could be opened or the library was not started).
 *
 * Calls on one channel may come from several threads at once: a call that
 * frees or replaces the channel's memory waits for a decode in progress, and
 * the picture calls wait at most for one picture copy. A picture pointer is
 * invalid once Deco_SetBufNum, Deco_ChangeVideoParam or Deco_DeletePlayer has
 * replaced or freed the ring. */
DECO_API int32_t DECO_CALL Deco_Init(void);
DECO_API int32_t DECO_CALL Deco_Clear(void);

/* Opens a channel with a fresh record (overlay, header fields and positions
 * all 0, both changed flags 1); returns its index 0..63, or -1 when all 64
 * are open, when 16 <= width <= 1408, 16 <= height <= 1152, width x height <=
 * 414,720 and both even do not hold, when bufNum < 0 or delayNum < 0, or when
 * memory cannot be allocated. A delay of bufNum - 1 or more is accepted; the
 * ring then hands out no picture. */
DECO_API int32_t DECO_CALL Deco_CreatePlayer(int32_t width, int32_t height, int32_t frameRate,
                                             int32_t bufNum, int32_t delayNum);
DECO_API void DECO_CALL Deco_DeletePlayer(int32_t index);
/* Changes the picture size; -1 for a size that Deco_CreatePlayer would refuse
 * or when a larger picture ring cannot be allocated (nothing changes then). */
DECO_API int32_t DECO_CALL Deco_ChangeVideoParam(int32_t index, int32_t width, int32_t height);
/* The channel's record, for any index 0..63, open or free; null otherwise. */
DECO_API DecoPlayer *DECO_CALL Deco_GetParam(int32_t index);

/* Picture ring. Deco_GetBufNum returns the slot count. Deco_SetBufNum returns
 * -1 for a negative count or when the ring cannot be allocated. Deco_SetDelayNum
 * returns -1 for a negative delay. Deco_GetPicture stores null when no picture
 * is due. Deco_GetLastPicture stores null for an
 * index outside 0..63 or a channel that is not open, and then returns 0. */
DECO_API int32_t DECO_CALL Deco_GetBufNum(int32_t index);
DECO_API int32_t DECO_CALL Deco_SetBufNum(int32_t index, int32_t bufNum);
DECO_API int32_t DECO_CALL Deco_SetDelayNum(int32_t index, int32_t delayNum);
DECO_API int32_t DECO_CALL Deco_GetPicture(int32_t index, uint8_t **picture);
DECO_API int32_t DECO_CALL Deco_GetCurPicture(int32_t index, uint8_t **picture);
DECO_API int32_t DECO_CALL Deco_GetLastPicture(int32_t index, uint8_t **picture);

/* Stream intake. Deco_GetUnuseBuffer returns the offset of the area where the
 * next unit will be placed. Deco_PutStreamData returns -1 for a length below 0
 * or above 262,140 bytes, or for null data with a length above 0. */
DECO_API int32_t DECO_CALL Deco_GetUnuseBuffer(int32_t index, uint8_t **area);
DECO_API int32_t DECO_CALL Deco_PutStreamData(int32_t index, const uint8_t *data, int32_t length);

/* Audio output. Deco_SetVolume uses the low 16 bits for both sides and
 * returns 0 (-1 before Deco_Init). */
DECO_API int32_t DECO_CALL Deco_PlayAudio(int32_t index);
DECO_API int32_t DECO_CALL Deco_StopAudio(int32_t index);
DECO_API int32_t DECO_CALL Deco_SetVolume(int32_t volume);

/* Motion-compensation kernels: copy or interpolate a 16-wide (rec*_asm) or
 * 8-wide (rec*c_asm) block of n rows at a full, horizontal-half, vertical-half
 * or diagonal-half pixel position. Note that the destination stride comes
 * before the source stride. A row count below 1 does nothing. */
DECO_API void DECO_CALL rec_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL recc_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL rech_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL rechc_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL recv_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL recvc_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL rec4_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL rec4c_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);

/* Fast 8x8 inverse transforms, in place on 64 int16_t values in raster order.
 * idct_mmx and idct_xmm leave the MMX state in use: call _mm_empty (emms)
 * before using x87 floating point. idct_sse2 accepts any alignment. */
DECO_API void DECO_CALL idct_mmx(int16_t *block);
DECO_API void DECO_CALL idct_xmm(int16_t *block);
DECO_API void DECO_CALL idct_sse2(int16_t *block);
/* The processor's CPU_* flags; 0 without CPUID. */
DECO_API int DECO_CALL check_cpu_features(void);

#ifdef __cplusplus
}
#endif

#endif /* DECO_DECO_H */
