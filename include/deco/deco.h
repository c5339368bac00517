/**
 * @file deco.h
 * @brief deco: decoder library for hosts that show many compressed
 * audio-video channels at once.
 *
 * The host starts the library with Deco_Init, opens up to 64 channels with
 * Deco_CreatePlayer, hands each channel one stream unit at a time with
 * Deco_PutStreamData, takes decoded pictures with Deco_GetPicture from its
 * display timer, reads the overlay with Deco_GetOverlay (or, from the feeding
 * thread, the record of Deco_GetParam) and ends with Deco_DeletePlayer and
 * Deco_Clear. docs/host-guide.md walks through a whole host.
 *
 * @par Failure results
 * Every channel function fails for an index outside 0..63, for a channel that
 * is not open, for a null out-parameter, before Deco_Init and after
 * Deco_Clear. A function returning int32_t then returns -1 and changes
 * nothing; a function with a pointer out-parameter also stores a null pointer
 * there (when the out-parameter itself is not null). Deco_DeletePlayer has no
 * result and then does nothing. Exceptions are noted at the functions. No
 * function prints, reads the environment or throws.
 *
 * @par Threads
 * - Deco_Init and Deco_Clear may run beside any other call. A channel call
 *   that begins before the library is started, while Deco_Clear ends it, or
 *   after, fails as above. Deco_Clear first stops new channel calls, then
 *   waits for those in progress to return (a decode in progress finishes),
 *   and only then frees anything. Overlapping Deco_Init calls start the
 *   library once and all return 0; a failed start returns -1 to every caller
 *   that waited for it. Deco_Init overlapping Deco_Clear runs after it. A
 *   pointer the library handed out is invalid once Deco_Clear has begun.
 * - Deco_CreatePlayer and Deco_DeletePlayer may run on any host thread; two
 *   creations at once never get the same index. Once a thread has called
 *   Deco_DeletePlayer(i), no thread should call a function on i until a
 *   Deco_CreatePlayer has returned i again: the index may by then belong to
 *   another channel.
 * - All calls on one channel are safe together, from any threads: the usual
 *   split is one feeding thread calling Deco_PutStreamData and one display
 *   thread calling Deco_GetPicture, Deco_GetOverlay and Deco_GetChannelStats.
 *   Deco_DeletePlayer, Deco_ChangeVideoParam and Deco_SetBufNum wait for a
 *   decode or picture call in progress on the channel before they free or
 *   change its memory. Deco_GetPicture, Deco_GetCurPicture,
 *   Deco_GetLastPicture, Deco_SetDelayNum, Deco_GetOverlay and
 *   Deco_GetChannelStats never wait for a whole decode, at most for one ring
 *   copy or one overlay update.
 * - Calls on different channels never wait for each other; decoding several
 *   channels on several threads at once is the intended use.
 * - The record of Deco_GetParam is written in place by the decoding thread:
 *   its fields are safe to read only on the thread that feeds the channel,
 *   between its Deco_PutStreamData calls. Other threads use Deco_GetOverlay.
 * - The library runs threads of its own from Deco_Init to Deco_Clear (audio
 *   pacing, its timer and, off Windows, the sound mixer) and never calls back
 *   into the host. They block every asynchronous signal, so a sound output
 *   that goes away (a closed pipe, a device unplugged) never raises SIGPIPE
 *   in the host; such an output is then treated as missing (audio goes on
 *   silently, nothing is reported).
 *
 * @par Pointers handed to the host
 * All point into library memory; the host never frees them.
 * - Deco_GetParam: the record, valid until Deco_Clear (also across
 *   Deco_DeletePlayer and a new Deco_CreatePlayer on the same index).
 * - Deco_GetPicture and Deco_GetCurPicture with a ring (bufNum >= 1): a ring
 *   slot. Its pixels stay as handed out until the decoder writes that slot
 *   again: after bufNum - 1 further deliveries at the earliest, and with the
 *   very next delivery when the ring was full (an overrun, below). The pointer
 *   is invalid once Deco_SetBufNum, Deco_ChangeVideoParam (to a larger size)
 *   or Deco_DeletePlayer has replaced or freed the ring. A host that may hold
 *   a picture longer, or read it on another thread than the one that calls,
 *   uses Deco_CopyPicture instead: its copy never tears.
 * - Deco_GetPicture and Deco_GetCurPicture without a ring (bufNum 0), and
 *   Deco_GetLastPicture: the channel's newest frame store. The next decoded
 *   picture goes into the other of the channel's two frame stores; the one
 *   after it overwrites this one. Valid until Deco_DeletePlayer.
 * - Deco_GetUnuseBuffer: the place in the channel's input buffer where the
 *   next unit goes; room for one unit of up to 262,140 bytes. Valid until
 *   Deco_DeletePlayer or Deco_ChangeVideoParam.
 *
 * @par Pictures
 * Planar YUV 4:2:0, 3 x W x H / 2 bytes: W x H luma bytes (stride W), then
 * (W/2) x (H/2) U bytes, then (W/2) x (H/2) V bytes (stride W/2). For a
 * stream of the channel's size pixel values lie in 0..253. A stream of
 * another size can predict from beyond the planes, which then reads other
 * bytes of the frame store, and any value 0..255 may appear. A picture never
 * decoded reads as all zero bytes.
 *
 * @par The picture ring
 * Each channel keeps its decoded pictures in a ring of bufNum slots. Every
 * picture decoded whole is copied into the next slot (when bufNum >= 2);
 * Deco_GetPicture hands out the oldest waiting one. At most bufNum - 1
 * pictures wait. The ring starts (and restarts after Deco_SetDelayNum raised
 * the delay above the waiting count) by refilling: nothing is handed out
 * until delayNum pictures wait; after that one picture per call while any
 * waits, and null when none does (without refilling again). A call that
 * finds the ring full (bufNum - 1 waiting) hands out the oldest picture and
 * skips the bufNum / 2 after it. A delivery into a full ring is an overrun:
 * the ring then counts no picture waiting, and the bufNum - 1 that were are
 * lost. Examples, with one Deco_GetPicture per display tick:
 *
 * | bufNum | delayNum | what the host gets |
 * |---|---|---|
 * | 0 | any | the newest decoded picture at every call, never null; no delay, no audio drift control |
 * | 1 | 0 | one all-zero picture at the first call, then null for ever |
 * | 1 | >= 1 | null for ever |
 * | 2 | 0 or 1 | about half the pictures: one waiting picture already fills the ring, so each hand-out takes the full-ring skip; repeats with jitter |
 * | 3 to 8 | 1 to bufNum - 2 | every picture, after a start-up delay of delayNum ticks, while units arrive at the tick rate with a jitter below bufNum - 1 - delayNum pictures |
 * | 50 | 10 | 10 ticks (0.4 s at 25 Hz) of delay; jitter up to 39 pictures absorbed |
 * | N | N - 1 | only if a call happens to find exactly N - 1 waiting; the next picture overruns the ring: treat it as never |
 * | N | >= N | null for ever, until the delay is lowered |
 *
 * delayNum 0 with a ring hands out the slot at the read position at the first
 * call even when nothing has been decoded yet (an all-zero picture), and the
 * empty ring then counts as full: use a delay of 1 or more. Choose bufNum
 * at least 2 x delayNum + 2 so that a burst of units does not reach the
 * full-ring skip.
 *
 * @par The overlay
 * The stream carries a date and time, a title and a second text, each with a
 * position; the host draws them. Positions are luma pixels of the picture,
 * from its top-left corner. The library places the date as a text 152 x q
 * pixels wide (19 characters, "YYYY-MM-DD hh:mm:ss") and the title at 8 x q
 * pixels per character, q = W / 352 or 1 if that is 0, 4 pixels from the
 * left edge or 16 from the right, in rows of H / 8: so the host draws with a
 * font cell 8 x q pixels wide. The texts are the stream's bytes, NUL-ended,
 * in no particular encoding (the streams seen carry ASCII); the title holds
 * at most 44 bytes, the text at most 255.
 *
 * @par Integers
 * All integers are 32-bit signed unless the type says otherwise.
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

/** @name Version of this header; Deco_GetVersion gives the library's. */
/**@{*/
#define DECO_VERSION_MAJOR 0
#define DECO_VERSION_MINOR 3
#define DECO_VERSION_PATCH 0
/** (major << 16) | (minor << 8) | patch, as Deco_GetVersion returns it. */
#define DECO_VERSION ((DECO_VERSION_MAJOR << 16) | (DECO_VERSION_MINOR << 8) | DECO_VERSION_PATCH)
/**@}*/

#ifdef __cplusplus
extern "C" {
#endif

/** @name Feature flags returned by check_cpu_features. */
/**@{*/
#define CPU_MMX      0x01
#define CPU_MMXEXT   0x02
#define CPU_SSE      0x04
#define CPU_SSE2     0x08
#define CPU_3DNOW    0x10
#define CPU_3DNOWEXT 0x20
#define CPU_TSC      0x40
/**@}*/

/** The channel's bit reader and its coefficient buffer (library use only). */
typedef struct StreamCursor {
    const uint8_t *data;       /**< first byte of the unit being decoded */
    int32_t length;            /**< the unit's length in bytes */
    int32_t bitPos;            /**< bits consumed since the start of the unit */
    int16_t coefBlocks[12][64];/**< blocks 0..5: Y1 Y2 Y3 Y4 Cb Cr of one macroblock */
} StreamCursor;

/** Four pointers into one frame-store block: Y, U, V planes and the PCM area
 * of one unit (30 frames of 640 bytes). */
typedef struct FrameStore {
    uint8_t *y;
    uint8_t *u;
    uint8_t *v;
    uint8_t *pcm;
} FrameStore;

/**
 * @brief The per-channel context record, read by the host through
 * Deco_GetParam.
 *
 * On a 32-bit build every field lies at the byte offset of the published
 * layout (291,736 bytes in all); on a 64-bit build pointers take 8 bytes and
 * the fields keep their order and widths with natural alignment.
 *
 * Fields a host may read (on the feeding thread, between its units; see
 * Threads above): width, height, frameRate, headerValue22, headerValue16, the
 * osd* date, title, dateShown, titleShown, layoutByte, flagsByte, dateX,
 * dateY, titleX, titleY, dateChanged, titleChanged, ringBacklog, textX, textY,
 * text. A host may clear dateChanged and titleChanged (a host using
 * Deco_GetOverlay leaves that to it). Every other field is the library's own
 * working state: its meaning may change between releases and a host reads it
 * at its own risk; Deco_GetChannelStats reports what a host needs of it.
 */
typedef struct DecoPlayer {
    int32_t slot;              /**< channel index; -1 while free */
    int32_t busy;
    int32_t width;             /**< luma width W in pixels */
    int32_t height;            /**< luma height H in pixels */
    int32_t mbCols;
    int32_t mbRows;
    int32_t chromaWidth;
    int32_t chromaHeight;
    int32_t blocksPerMb;
    int32_t optionFlags[4];
    int32_t pictureType;       /**< 1 inter, 0 intra */
    int32_t rowFlag;
    int32_t quantiser;
    int32_t weightMode;
    int32_t frameRate;         /**< pictures per second, as given to Deco_CreatePlayer */
    int32_t osdYear;           /**< overlay date: year (2000..2255) */
    int32_t osdMonth;          /**< overlay date: month, as sent */
    int32_t osdDay;            /**< overlay date: day */
    int32_t osdHour;           /**< overlay time: hour */
    int32_t osdMinute;         /**< overlay time: minute */
    int32_t osdSecond;         /**< overlay time: second */
    char title[64];            /**< overlay title, NUL-ended, at most 44 bytes */
    uint8_t dateShown;         /**< 0x80 when the date is to be shown, else 0 */
    uint8_t titleShown;        /**< 0x40 when the title is to be shown, else 0 */
    uint8_t layoutByte;        /**< bit 7 date right, bits 6..4 date row, bit 3 title right, bits 2..0 title row */
    uint8_t flagsByte;         /**< the last overlay block's flags byte */
    int32_t dateX;             /**< date position, luma pixels */
    int32_t dateY;
    int32_t titleX;            /**< title position, luma pixels */
    int32_t titleY;
    int32_t dateChanged;       /**< set to 1 by the library when the date must be drawn again; cleared by the host */
    int32_t titleChanged;      /**< set to 1 by the library when the title must be drawn again; cleared by the host */
    StreamCursor cursor;
    StreamCursor *cursorRef;
    uint8_t *maskTable;
    uint8_t *maskBlock;
    int32_t motionVectors[2][5][73][90];
    int32_t mbTypes[73][90];
    int32_t headerValue22;     /**< 22-bit value of the last picture header (a picture number in the streams seen) */
    int32_t headerValue16;     /**< 16-bit value of the last picture header */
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
    int32_t ringBacklog;       /**< pictures waiting at the last Deco_GetPicture, minus 1, at least 0 */
    int32_t delayNum;
    int32_t refilling;
    uint8_t *ringMemory;
    int32_t textX;             /**< second text position, luma pixels */
    int32_t textY;
    char text[256];            /**< second overlay text, NUL-ended, at most 255 bytes */
    int32_t reservedC;
    int32_t endOfData;
    uint8_t *adpcmFrames;
    int32_t audioKind;
} DecoPlayer;

/** @name Library lifecycle */
/**@{*/
/**
 * @brief Starts the library: 64 free channels, the audio devices and the
 * pacing thread.
 * @return 0, also when the library is already started (nothing is done
 * then); -1 when its memory or thread cannot be had (nothing stays
 * allocated). A missing sound device is no failure: audio is then silent.
 * Wave-out notifications of Windows go to the calling thread's message queue.
 */
DECO_API int32_t DECO_CALL Deco_Init(void);
/**
 * @brief Ends the library: deletes the channels still open, stops the pacing
 * thread and closes the audio devices.
 *
 * Waits until no audio buffer is still sounding, at most 460 ms; returns at
 * once when nothing sounds.
 * @return the status of the last close of an audio device that was opened: 0
 * on success, otherwise the system's wave-out error code (for example 5, an
 * invalid handle); 0 when no device could be opened (a machine without
 * sound) and when the library was not started.
 */
DECO_API int32_t DECO_CALL Deco_Clear(void);
/**@}*/

/** @name Channels */
/**@{*/
/**
 * @brief Opens a channel.
 * @param width, height picture size in luma pixels: both even,
 *   16 <= width <= 1408, 16 <= height <= 1152, width x height <= 414,720.
 * @param frameRate pictures per second of the stream; used by the audio drift
 *   control (0 or below turns it off for the channel).
 * @param bufNum picture ring slots, >= 0 (see The picture ring).
 * @param delayNum playout delay in pictures, >= 0.
 * @return the channel index 0..63 (the lowest free one), or -1 when all 64
 * are open, a size or count is refused, or memory cannot be had. The new
 * channel starts from a fresh record: empty overlay with both changed flags
 * at 1, audio off, counters at 0.
 */
DECO_API int32_t DECO_CALL Deco_CreatePlayer(int32_t width, int32_t height, int32_t frameRate,
                                             int32_t bufNum, int32_t delayNum);
/**
 * @brief Closes a channel and frees its memory; waits for a call in progress
 * on it. Does nothing for an index that is not open, so a second delete is
 * harmless. The record stays readable until Deco_Clear.
 */
DECO_API void DECO_CALL Deco_DeletePlayer(int32_t index);
/**
 * @brief Changes the picture size; the next unit goes to the start of the
 * input buffer.
 * @return 0; -1 for a size that Deco_CreatePlayer would refuse or when a
 * larger picture ring cannot be allocated (nothing changes then). A new size
 * empties the ring (refilling and the delay are kept), so no picture of the
 * old size is handed out; when it needs larger slots the ring is also
 * replaced, which invalidates picture pointers handed out before. A call
 * with the channel's own size leaves the ring as it is.
 */
DECO_API int32_t DECO_CALL Deco_ChangeVideoParam(int32_t index, int32_t width, int32_t height);
/**
 * @brief The channel's record.
 * @return its address for any index 0..63, open or free (a free record has
 * slot -1), also before the channel is created; null outside 0..63 and when
 * the library is not started. Valid until Deco_Clear. See DecoPlayer for the
 * fields a host may read and Threads for when.
 */
DECO_API DecoPlayer *DECO_CALL Deco_GetParam(int32_t index);
/**@}*/

/** @name Picture ring */
/**@{*/
/** @brief The ring's slot count, or -1. */
DECO_API int32_t DECO_CALL Deco_GetBufNum(int32_t index);
/**
 * @brief Gives the ring bufNum slots and empties it (refilling and the delay
 * are kept); waits for a decode in progress on the channel.
 * @return 0, also when bufNum is the current count (nothing changes then);
 * -1 for a negative count or when the ring cannot be allocated (the old ring
 * stays). Picture pointers of the old ring are invalid afterwards.
 */
DECO_API int32_t DECO_CALL Deco_SetBufNum(int32_t index, int32_t bufNum);
/**
 * @brief Sets the playout delay. With more than delayNum pictures waiting the
 * oldest are dropped so that delayNum wait; with fewer the ring refills (and
 * the audio waits with it).
 * @return 0, also when the delay is unchanged; -1 for a negative delay. On a
 * channel without ring (bufNum 0) the delay is not stored.
 */
DECO_API int32_t DECO_CALL Deco_SetDelayNum(int32_t index, int32_t delayNum);
/**
 * @brief The picture to display now, for the host's display timer.
 *
 * Stores the oldest waiting picture and moves on, or null when none is due
 * (see The picture ring); with bufNum 0 the newest decoded picture. Each
 * picture handed out runs one step of the audio drift control.
 * @return 0, also when it stores null; -1 on failure.
 */
DECO_API int32_t DECO_CALL Deco_GetPicture(int32_t index, uint8_t **picture);
/**
 * @brief The picture handed out last (after a full-ring skip, the last one
 * skipped): the slot before the read position, so the last slot before any
 * hand-out. With bufNum 0 the newest decoded picture. Never null for an open
 * channel. Changes nothing.
 * @return 0, or -1.
 */
DECO_API int32_t DECO_CALL Deco_GetCurPicture(int32_t index, uint8_t **picture);
/**
 * @brief The newest frame store, whatever the ring holds: the picture decoded
 * last, also one that ran past its data and was dropped (then partly
 * decoded). Changes nothing.
 * @return 0 whatever the index: for an index outside 0..63 or a channel that
 * is not open it stores null and returns 0; -1 only for a null picture
 * parameter.
 */
DECO_API int32_t DECO_CALL Deco_GetLastPicture(int32_t index, uint8_t **picture);
/**@}*/

/** @name Stream intake */
/**@{*/
/**
 * @brief Where the next unit will be placed in the channel's input buffer, so
 * that a host can build it there and pass that address to Deco_PutStreamData.
 * @return the offset of that place (0..262,144, a multiple of 8), or -1.
 */
DECO_API int32_t DECO_CALL Deco_GetUnuseBuffer(int32_t index, uint8_t **area);
/**
 * @brief Takes one whole stream unit and decodes it on the calling thread:
 * picture, audio and overlay.
 *
 * A unit of the stream file is what follows each 4-byte length prefix. The
 * unit is copied; the host's buffer is free again when the call returns.
 * @return 0 for every unit taken, whether it gave a picture, a dropped
 * picture, no picture or nothing (Deco_GetChannelStats tells which); -1 for
 * a length below 0 or above 262,140 bytes, for null data with a length above
 * 0, or on failure (the unit is not taken then).
 */
DECO_API int32_t DECO_CALL Deco_PutStreamData(int32_t index, const uint8_t *data, int32_t length);
/**@}*/

/** @name Audio output
 * One channel at a time is meant to play: 8000 Hz mono through the system's
 * sound output, paced by the library's thread. */
/**@{*/
/** @brief Starts the channel's audio with an empty audio ring; returns 0, or -1. */
DECO_API int32_t DECO_CALL Deco_PlayAudio(int32_t index);
/**
 * @brief Stops the channel's audio, and silences the output at once (also the
 * frames of another channel that plays). Does nothing when the channel does
 * not play. @return 0, or -1.
 */
DECO_API int32_t DECO_CALL Deco_StopAudio(int32_t index);
/**
 * @brief Sets the output volume from the low 16 bits (0..65535), both sides.
 * @return 0; -1 before Deco_Init.
 */
DECO_API int32_t DECO_CALL Deco_SetVolume(int32_t volume);
/**@}*/

/** @name Motion-compensation kernels
 * Copy or interpolate a 16-wide (rec*_asm) or 8-wide (rec*c_asm) block of n
 * rows at a full, horizontal-half, vertical-half or diagonal-half pixel
 * position. Note that the destination stride comes before the source stride.
 * A row count below 1 does nothing. Safe on any thread. */
/**@{*/
DECO_API void DECO_CALL rec_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL recc_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL rech_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL rechc_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL recv_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL recvc_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL rec4_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
DECO_API void DECO_CALL rec4c_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride, int32_t n);
/**@}*/

/** @name Inverse transforms and CPU probe
 * Fast 8x8 inverse transforms, in place on 64 int16_t values in raster order.
 * idct_mmx and idct_xmm leave the MMX state in use: call _mm_empty (emms)
 * before using x87 floating point. idct_sse2 accepts any alignment. Safe on
 * any thread. */
/**@{*/
DECO_API void DECO_CALL idct_mmx(int16_t *block);
DECO_API void DECO_CALL idct_xmm(int16_t *block);
DECO_API void DECO_CALL idct_sse2(int16_t *block);
/** @brief The processor's CPU_* flags; 0 without CPUID. */
DECO_API int DECO_CALL check_cpu_features(void);
/**@}*/

/**
 * @name Extension calls
 * Calls beyond the legacy interface above, for hosts that watch their
 * channels and take the overlay on another thread than the one that feeds.
 * Structs start with a size that the host sets to sizeof the struct it was
 * built with; the library fills what fits, so later versions may add fields
 * at the end. A size below that of the first version gets -1.
 */
/**@{*/

/** @brief What happened on a channel since Deco_CreatePlayer; counters start
 * at 0 with the channel and only grow. */
typedef struct DecoChannelStats {
    uint32_t size;                 /**< sizeof(DecoChannelStats), set by the host before the call */
    uint32_t reserved;
    uint64_t unitsTaken;           /**< calls of Deco_PutStreamData that were accepted */
    uint64_t bytesTaken;           /**< their lengths, summed */
    uint64_t unitsWithoutPicture;  /**< no picture start code found: nothing decoded */
    uint64_t picturesDecoded;      /**< macroblock layer run */
    uint64_t picturesDelivered;    /**< copied into the ring (only with bufNum >= 2) */
    uint64_t picturesDropped;      /**< ran past their data: no ring copy, audio or overlay */
    uint64_t picturesSkippedBusy;  /**< skipped while the ring was being replaced */
    uint64_t ringOverruns;         /**< a delivery into a full ring, which lost the bufNum - 1 waiting */
    uint64_t picturesHandedOut;    /**< non-null pictures stored by Deco_GetPicture */
    uint64_t audioFramesDecoded;   /**< ADPCM frames decoded plus PCM frames taken, 40 ms each */
    uint64_t audioFramesPlayed;    /**< frames put into the wave-out ring (while the channel's audio plays) */
    uint64_t driftCorrections;     /**< steps of the drift control that moved the play position */
    /* Fields after the first version (104 bytes): */
    uint64_t picturesDamaged;      /**< decoded to their end, but met a symbol that is no code */
    uint64_t unitsReportedLost;    /**< calls of Deco_ReportLoss */
    uint64_t picturesHeldForIntra; /**< decoded but not delivered: the channel waited for an intra picture */
    uint64_t picturesSkippedByReader; /**< passed over by the full-ring skip of a picture call, never handed out */
    uint64_t waitingForIntra;      /**< 1 while the channel waits for an intra picture, else 0 */
} DecoChannelStats;

/** The size of the first version of DecoChannelStats; a host built with it
 * still gets its counters. */
#define DECO_CHANNEL_STATS_V1_SIZE 104

/** @name Channel options of Deco_SetChannelOption */
/**@{*/
/** 1: hold the last good picture after a lost or damaged unit until an intra
 * picture decodes undamaged; 0 (the default): deliver every picture. */
#define DECO_OPTION_WAIT_FOR_INTRA 1
/**@}*/

/** @brief The host's picture for Deco_CopyPicture: three planes with their
 * row pitches in bytes. */
typedef struct DecoPictureCopy {
    uint32_t size;                 /**< sizeof(DecoPictureCopy), set by the host */
    int32_t width, height;         /**< the channel's picture size, written by the call */
    uint8_t *planes[3];            /**< Y, U, V: width x height, then (width/2) x (height/2) twice; set by the host */
    int32_t pitches[3];            /**< bytes from one row to the next in each plane; at least the plane's width */
} DecoPictureCopy;

/** @brief A consistent copy of a channel's overlay: all fields come from the
 * same unit. Fields as in DecoPlayer. */
typedef struct DecoOverlay {
    uint32_t size;                 /**< sizeof(DecoOverlay), set by the host */
    int32_t osdYear, osdMonth, osdDay, osdHour, osdMinute, osdSecond;
    uint8_t dateShown, titleShown, layoutByte, flagsByte;
    int32_t dateX, dateY, titleX, titleY, textX, textY;
    int32_t dateChanged, titleChanged;   /**< as they were before this call cleared them */
    char title[64];                /**< NUL-ended, at most 44 bytes */
    char text[256];                /**< NUL-ended, at most 255 bytes */
} DecoOverlay;

/**
 * @brief The library's version, (major << 16) | (minor << 8) | patch; compare
 * with DECO_VERSION. Needs no Deco_Init; safe on any thread.
 */
DECO_API int32_t DECO_CALL Deco_GetVersion(void);
/**
 * @brief Copies the channel's counters into out, up to out->size bytes.
 * Safe on any thread, beside the feeding thread; each counter is read whole,
 * the set is not one instant.
 * @return 0; -1 for a channel that is not open, a null out or a size below
 * that of the first version, DECO_CHANNEL_STATS_V1_SIZE (out is not
 * written then).
 */
DECO_API int32_t DECO_CALL Deco_GetChannelStats(int32_t index, DecoChannelStats *out);
/**
 * @brief Copies the channel's overlay into out, up to out->size bytes, and
 * clears dateChanged and titleChanged in the record; out holds them as they
 * were. The copy never mixes two units' overlays. A host that reads the
 * overlay on another thread than the feeding one uses this call instead of
 * the record's fields.
 * @return 0; -1 for a channel that is not open, a null out or a size below
 * that of the first version (nothing is written or cleared then).
 */
DECO_API int32_t DECO_CALL Deco_GetOverlay(int32_t index, DecoOverlay *out);
/**
 * @brief Sets a channel option; see DECO_OPTION_WAIT_FOR_INTRA, the only one.
 *
 * Waiting for an intra picture: while the option is on, the channel waits
 * from the moment it opens or changes size, and after every damaged unit (no
 * picture start found, a picture that ran past its data or was skipped while
 * the ring was replaced, a picture with a symbol that is no code) and every
 * Deco_ReportLoss. While it waits, inter pictures are decoded (frame stores,
 * audio, overlay and counters as without the option) but not copied into the
 * ring, and without a ring Deco_GetPicture stores null; the first intra
 * picture decoded undamaged ends the wait and is delivered. Switching the
 * option on makes the channel wait unless its last picture was an intra
 * picture decoded undamaged; switching it off ends any wait at once.
 * @return 0; -1 for a channel that is not open, an unknown option or a value
 * other than 0 and 1. Waits for a decode in progress on the channel.
 */
DECO_API int32_t DECO_CALL Deco_SetChannelOption(int32_t index, int32_t option, int32_t value);
/** @brief Reads a channel option into *value. @return 0; -1 for a channel
 * that is not open, an unknown option or a null value. */
DECO_API int32_t DECO_CALL Deco_GetChannelOption(int32_t index, int32_t option, int32_t *value);
/**
 * @brief Tells the library that a unit of the channel was lost whole (a gap
 * in the transport's sequence numbers): the units that follow carry no trace
 * of it. With DECO_OPTION_WAIT_FOR_INTRA on the channel then waits for an
 * intra picture; either way unitsReportedLost counts it.
 * @return 0; -1 for a channel that is not open.
 */
DECO_API int32_t DECO_CALL Deco_ReportLoss(int32_t index);
/**
 * @brief Deco_GetPicture, with the picture copied into the host's planes.
 *
 * The same picture is chosen as by Deco_GetPicture (delay, full-ring skip,
 * drift step, counted as handed out), and copied row by row with the host's
 * pitches while the decoder cannot write that slot, so the copy is always
 * one whole picture. Without a ring (bufNum 0) the newest decoded picture is
 * copied, and the call may then wait for a decode in progress on the channel.
 * @return 1 when a picture was copied; 0 when none is due (the planes are not
 * written); -1 for a channel that is not open, a null dst, a size below
 * sizeof(DecoPictureCopy), a null plane or a pitch below the plane's width
 * (nothing is taken from the ring then). width and height are written for
 * an open channel whenever dst is large enough, also with a result of -1.
 */
DECO_API int32_t DECO_CALL Deco_CopyPicture(int32_t index, DecoPictureCopy *dst);
/**@}*/

#ifdef __cplusplus
}
#endif

#endif /* DECO_DECO_H */
