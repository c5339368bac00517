/* A one-channel host: feeds the units of a stream file at the stream's frame
 * rate, takes pictures on a display thread ticking at the same rate, prints
 * the overlay whenever it changes, writes the last picture shown as PPM and
 * prints the channel's counters.
 *
 *   minimal_host IN.dstream OUT.ppm [--speed K] [--audio]
 *
 * --speed K runs K times faster than real time; --audio plays the channel's
 * sound while it runs. */
#define _POSIX_C_SOURCE 200809L
#include <deco/deco.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "picture_ppm.h"
#include "stream_file.h"
#include "ticker.h"

/* Ring of 8 pictures, shown 2 pictures after they arrive. */
enum { kRingSlots = 8, kDelay = 2 };

/* Shared by main and the display thread. While both run, main writes feedingDone and the display
   thread writes shown and picturesShown, under the lock; main reads those two after the join. */
typedef struct Display {
    int channel;
    int width;
    int height;
    double ticksPerSecond;
    int feedingDone;          /* under lock */
    pthread_mutex_t lock;
    uint8_t *shown;           /* the host's copy of the last picture shown */
    long picturesShown;
} Display;

static void print_overlay(const DecoOverlay *o) {
    printf("overlay:");
    if (o->dateShown) {
        printf(" date %04d-%02d-%02d %02d:%02d:%02d at (%d,%d)", (int)o->osdYear, (int)o->osdMonth,
               (int)o->osdDay, (int)o->osdHour, (int)o->osdMinute, (int)o->osdSecond, (int)o->dateX,
               (int)o->dateY);
    }
    if (o->titleShown) printf(" title \"%s\" at (%d,%d)", o->title, (int)o->titleX, (int)o->titleY);
    /* The text has no flag of its own here, so an empty string stands for none. */
    if (o->text[0]) printf(" text \"%s\" at (%d,%d)", o->text, (int)o->textX, (int)o->textY);
    if (!o->dateShown && !o->titleShown && !o->text[0]) printf(" empty");
    printf("\n");
}

/* The display timer: one Deco_GetPicture per tick. The picture is copied at
 * once, since its ring slot is written again by later pictures. */
static void *display_thread(void *arg) {
    Display *display = (Display *)arg;
    /* A full-size luma plane and two chroma planes of a quarter each make 3/2 bytes per pixel:
       608256 for 704 x 576. */
    const size_t pictureBytes = (size_t)display->width * (size_t)display->height * 3 / 2;
    int idleTicks = 0;
    Ticker ticker;
    ticker_start(&ticker, display->ticksPerSecond);
    for (;;) {
        /* Reset on every tick, so a pointer from an earlier tick is not taken for a new picture.
           The pointer, not the return value, decides below whether there is one. */
        uint8_t *picture = NULL;
        DecoOverlay overlay;
        int done;
        ticker_wait(&ticker);
        Deco_GetPicture(display->channel, &picture);
        /* The size field is filled in before the call, with the size of the struct this host was
           compiled with. */
        overlay.size = sizeof overlay;
        if (Deco_GetOverlay(display->channel, &overlay) == 0 &&
            (overlay.dateChanged || overlay.titleChanged)) {
            print_overlay(&overlay);
        }
        pthread_mutex_lock(&display->lock);
        if (picture) {
            memcpy(display->shown, picture, pictureBytes);
            display->picturesShown++;
        }
        /* Copied under the lock, so that the test below can run after it is released. */
        done = display->feedingDone;
        pthread_mutex_unlock(&display->lock);
        /* Once the stream has ended, stop when the ring has run dry. */
        idleTicks = picture ? 0 : idleTicks + 1;
        /* With kDelay of 2 the thread ends at the fourth empty tick in a row. A single empty tick
           is no proof of the end, because pictures come out with a delay; a picture sets the count
           back to 0. */
        if (done && idleTicks > kDelay + 1) return NULL;
    }
}

/* Must run while the channel still exists. If the counters cannot be had, it prints nothing. */
static void print_stats(int channel) {
    DecoChannelStats s;
    s.size = sizeof s;
    if (Deco_GetChannelStats(channel, &s) != 0) return;
    /* The casts make the arguments match %llu whatever integer type the fields have. */
    printf("units taken            %llu\n", (unsigned long long)s.unitsTaken);
    printf("bytes taken            %llu\n", (unsigned long long)s.bytesTaken);
    printf("units without picture  %llu\n", (unsigned long long)s.unitsWithoutPicture);
    printf("pictures decoded       %llu\n", (unsigned long long)s.picturesDecoded);
    printf("pictures delivered     %llu\n", (unsigned long long)s.picturesDelivered);
    printf("pictures dropped       %llu\n", (unsigned long long)s.picturesDropped);
    printf("pictures skipped busy  %llu\n", (unsigned long long)s.picturesSkippedBusy);
    printf("ring overruns          %llu\n", (unsigned long long)s.ringOverruns);
    printf("pictures handed out    %llu\n", (unsigned long long)s.picturesHandedOut);
    printf("audio frames decoded   %llu\n", (unsigned long long)s.audioFramesDecoded);
    printf("audio frames played    %llu\n", (unsigned long long)s.audioFramesPlayed);
    printf("drift corrections      %llu\n", (unsigned long long)s.driftCorrections);
}

/* Converts the whole picture into a temporary RGB buffer and writes it. Returns -1 if memory runs
   out, otherwise the result of write_ppm; the buffer is freed in either case. */
static int write_picture(const char *path, const uint8_t *picture, int width, int height) {
    uint8_t *rgb = (uint8_t *)malloc((size_t)width * (size_t)height * 3);
    int x, y, result;
    if (!rgb) return -1;
    for (y = 0; y < height; ++y) {
        for (x = 0; x < width; ++x) yuv420_pixel_rgb(picture, width, height, x, y, rgb + ((size_t)y * width + x) * 3);
    }
    result = write_ppm(path, rgb, width, height);
    free(rgb);
    return result;
}

/* Feeds units on this thread while display_thread takes pictures. The channel, the buffers and the
   lock must exist before that thread starts, and it must be joined before they go away. */
int main(int argc, char **argv) {
    StreamFile stream;
    Display display;
    pthread_t displayThread;
    Ticker feedTicker;
    uint8_t *unit;
    int32_t length;
    double speed = 1.0;
    int audio = 0, i, status = 0, read;

    if (argc < 3) {
        fprintf(stderr, "usage: minimal_host IN.dstream OUT.ppm [--speed K] [--audio]\n");
        return 2;
    }
    for (i = 3; i < argc; ++i) {
        /* When --speed is the last argument it has no value, fails this test and is reported as an
           unknown option. */
        if (strcmp(argv[i], "--speed") == 0 && i + 1 < argc) {
            speed = atof(argv[++i]);
        } else if (strcmp(argv[i], "--audio") == 0) {
            audio = 1;
        } else {
            fprintf(stderr, "minimal_host: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    /* atof gives 0 for text that is not a number, so such a value falls back to real time. */
    if (speed <= 0) speed = 1.0;
    /* A library of another major version may differ in its structs. */
    if ((Deco_GetVersion() >> 16) != DECO_VERSION_MAJOR) {
        /* The version is packed as major, minor and patch from bit 16, bit 8 and bit 0: 0x010203
           prints as 1.2.3. */
        fprintf(stderr, "minimal_host: built for deco %d.x, library is %d.%d.%d\n", DECO_VERSION_MAJOR,
                (int)(Deco_GetVersion() >> 16), (int)(Deco_GetVersion() >> 8 & 0xFF),
                (int)(Deco_GetVersion() & 0xFF));
        return 1;
    }
    if (stream_open(&stream, argv[1]) != 0) return 1;
    if (Deco_Init() != 0) {
        fprintf(stderr, "minimal_host: Deco_Init failed\n");
        return 1;
    }
    memset(&display, 0, sizeof display);
    display.width = stream.width;
    display.height = stream.height;
    /* A stream without a usable rate runs at 25. Both tickers use this value, so 25 pictures per
       second with --speed 2 give 50 ticks for feeding and for display. */
    display.ticksPerSecond = (stream.frameRate > 0 ? stream.frameRate : 25) * speed;
    display.channel = Deco_CreatePlayer(stream.width, stream.height, stream.frameRate, kRingSlots, kDelay);
    /* Zeroed, so the picture written at the end has defined bytes even if none was ever shown. */
    display.shown = (uint8_t *)calloc((size_t)stream.width * (size_t)stream.height * 3 / 2, 1);
    /* One buffer serves all units, since stream_next_unit refuses a unit longer than
       STREAM_MAX_UNIT. */
    unit = (uint8_t *)malloc(STREAM_MAX_UNIT);
    if (display.channel < 0 || !display.shown || !unit) {
        fprintf(stderr, "minimal_host: cannot open a %dx%d channel\n", (int)stream.width, (int)stream.height);
        Deco_Clear();
        return 1;
    }
    printf("deco %d.%d.%d, %s: %dx%d at %d pictures per second, channel %d\n",
           (int)(Deco_GetVersion() >> 16), (int)(Deco_GetVersion() >> 8 & 0xFF), (int)(Deco_GetVersion() & 0xFF),
           argv[1], (int)stream.width, (int)stream.height, (int)stream.frameRate, display.channel);
    if (audio) Deco_PlayAudio(display.channel);
    pthread_mutex_init(&display.lock, NULL);
    if (pthread_create(&displayThread, NULL, display_thread, &display) != 0) {
        fprintf(stderr, "minimal_host: cannot start the display thread\n");
        Deco_Clear();
        return 1;
    }

    /* Units arrive at the frame rate, as from a camera. */
    ticker_start(&feedTicker, display.ticksPerSecond);
    while ((read = stream_next_unit(&stream, unit, &length)) == 1) {
        /* A refused unit is reported and feeding goes on with the next one. */
        if (Deco_PutStreamData(display.channel, unit, length) != 0) {
            fprintf(stderr, "minimal_host: unit at byte %ld refused\n", stream.offset);
        }
        ticker_wait(&feedTicker);
    }
    /* A read error sets the exit status but does not stop the run: the pictures already fed are
       still shown, and the last one is written. */
    if (read < 0) status = 1;
    pthread_mutex_lock(&display.lock);
    /* Set after the last unit, so the display thread goes on until its empty ticks add up. */
    display.feedingDone = 1;
    pthread_mutex_unlock(&display.lock);
    /* After the join nothing else writes the display's fields, so main reads them without the
       lock. */
    pthread_join(displayThread, NULL);

    printf("pictures shown         %ld\n", display.picturesShown);
    print_stats(display.channel);
    if (write_picture(argv[2], display.shown, stream.width, stream.height) != 0) status = 1;

    if (audio) Deco_StopAudio(display.channel);
    Deco_DeletePlayer(display.channel);
    Deco_Clear();
    pthread_mutex_destroy(&display.lock);
    stream_close(&stream);
    free(unit);
    free(display.shown);
    return status;
}
