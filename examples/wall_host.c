/* A video wall: 16 channels fed by a pool of 4 threads (4 channels each) and
 * shown by one display thread as a 4 x 4 mosaic. Channel k plays stream file
 * k mod (number of files). Every channel waits for an intra picture after a
 * damaged unit, and the display copies each picture out of the ring, so a
 * slow display never sees a torn one. At the end the last mosaic is written
 * as PPM and each channel's counters are printed.
 *
 *   wall_host OUT.ppm IN.dstream... [--speed K]
 */
#define _POSIX_C_SOURCE 200809L
#include <deco/deco.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "picture_ppm.h"
#include "stream_file.h"
#include "ticker.h"

enum { kChannels = 16, kFeeders = 4, kColumns = 4, kRingSlots = 16, kDelay = 3 };

typedef struct Wall {
    const char *paths[kChannels];
    int channels[kChannels];
    int widths[kChannels];
    int heights[kChannels];
    int rate;
    double ticksPerSecond;
    int cellWidth;
    int cellHeight;
    uint8_t *mosaic;                /* RGB, kColumns cells wide */
    uint8_t *pictures[kChannels];   /* each channel's last picture, copied out of its ring */
    pthread_mutex_t lock;
    int feedersRunning;             /* under lock */
    int failed;                     /* under lock */
} Wall;

typedef struct Feeder {
    Wall *wall;
    int first;                      /* the feeder's channels are first .. first + 3 */
} Feeder;

/* Each feeder owns its channels' files and hands every channel one unit per
 * tick. Decoding runs here, on the feeder's thread. */
static void *feeder_thread(void *arg) {
    Feeder *feeder = (Feeder *)arg;
    Wall *wall = feeder->wall;
    enum { kOwn = kChannels / kFeeders };
    StreamFile streams[kOwn];
    int open[kOwn], live = 0, k, failed = 0;
    uint8_t *unit = (uint8_t *)malloc(STREAM_MAX_UNIT);
    Ticker ticker;
    for (k = 0; k < kOwn; ++k) {
        open[k] = unit && stream_open(&streams[k], wall->paths[feeder->first + k]) == 0;
        live += open[k];
        if (!open[k]) failed = 1;
    }
    ticker_start(&ticker, wall->ticksPerSecond);
    while (live > 0) {
        for (k = 0; k < kOwn; ++k) {
            int32_t length;
            int read;
            if (!open[k]) continue;
            read = stream_next_unit(&streams[k], unit, &length);
            if (read == 1) {
                Deco_PutStreamData(wall->channels[feeder->first + k], unit, length);
                continue;
            }
            if (read < 0) failed = 1;
            stream_close(&streams[k]);
            open[k] = 0;
            --live;
        }
        ticker_wait(&ticker);
    }
    free(unit);
    pthread_mutex_lock(&wall->lock);
    wall->feedersRunning--;
    if (failed) wall->failed = 1;
    pthread_mutex_unlock(&wall->lock);
    return NULL;
}

/* Scales a picture into its cell of the mosaic, nearest pixel. */
static void draw_cell(Wall *wall, int k, const uint8_t *picture) {
    const int mosaicWidth = wall->cellWidth * kColumns;
    const int left = (k % kColumns) * wall->cellWidth, top = (k / kColumns) * wall->cellHeight;
    int x, y;
    for (y = 0; y < wall->cellHeight; ++y) {
        for (x = 0; x < wall->cellWidth; ++x) {
            const int sx = x * wall->widths[k] / wall->cellWidth, sy = y * wall->heights[k] / wall->cellHeight;
            yuv420_pixel_rgb(picture, wall->widths[k], wall->heights[k], sx, sy,
                             wall->mosaic + ((size_t)(top + y) * mosaicWidth + left + x) * 3);
        }
    }
}

/* Points the copy at the channel's own picture buffer (planar, no padding). */
static void picture_copy_into(DecoPictureCopy *copy, uint8_t *picture, int width, int height) {
    memset(copy, 0, sizeof *copy);
    copy->size = sizeof *copy;
    copy->planes[0] = picture;
    copy->planes[1] = picture + (size_t)width * height;
    copy->planes[2] = copy->planes[1] + (size_t)(width / 2) * (height / 2);
    copy->pitches[0] = width;
    copy->pitches[1] = copy->pitches[2] = width / 2;
}

/* The display timer: one picture per channel per tick, copied out of the
 * ring (the copy stays whole however long it is kept) and drawn. */
static void *display_thread(void *arg) {
    Wall *wall = (Wall *)arg;
    char titles[kChannels][64];
    int idleTicks = 0, k;
    Ticker ticker;
    memset(titles, 0, sizeof titles);
    ticker_start(&ticker, wall->ticksPerSecond);
    for (;;) {
        int shown = 0, running;
        ticker_wait(&ticker);
        for (k = 0; k < kChannels; ++k) {
            DecoPictureCopy copy;
            DecoOverlay overlay;
            picture_copy_into(&copy, wall->pictures[k], wall->widths[k], wall->heights[k]);
            if (Deco_CopyPicture(wall->channels[k], &copy) == 1) {
                draw_cell(wall, k, wall->pictures[k]);
                ++shown;
            }
            overlay.size = sizeof overlay;
            if (Deco_GetOverlay(wall->channels[k], &overlay) == 0 && overlay.titleChanged) {
                memcpy(titles[k], overlay.title, sizeof titles[k]);
            }
        }
        pthread_mutex_lock(&wall->lock);
        running = wall->feedersRunning;
        pthread_mutex_unlock(&wall->lock);
        idleTicks = shown ? 0 : idleTicks + 1;
        if (running == 0 && idleTicks > kDelay + 1) break;
    }
    for (k = 0; k < kChannels; ++k) {
        if (titles[k][0]) printf("channel %2d title \"%s\"\n", wall->channels[k], titles[k]);
    }
    return NULL;
}

int main(int argc, char **argv) {
    Wall wall;
    Feeder feeders[kFeeders];
    pthread_t feederThreads[kFeeders], displayThread;
    const char *files[kChannels];
    double speed = 1.0;
    int fileCount = 0, k, status = 0, started = 0, allocated;

    if (argc < 3) {
        fprintf(stderr, "usage: wall_host OUT.ppm IN.dstream... [--speed K]\n");
        return 2;
    }
    for (k = 2; k < argc; ++k) {
        if (strcmp(argv[k], "--speed") == 0 && k + 1 < argc) {
            speed = atof(argv[++k]);
        } else if (fileCount < kChannels) {
            files[fileCount++] = argv[k];
        }
    }
    if (speed <= 0) speed = 1.0;
    memset(&wall, 0, sizeof wall);
    for (k = 0; k < kChannels; ++k) {
        StreamFile stream;
        wall.paths[k] = files[k % fileCount];
        if (stream_open(&stream, wall.paths[k]) != 0) return 1;
        wall.widths[k] = stream.width;
        wall.heights[k] = stream.height;
        if (k == 0) wall.rate = stream.frameRate;
        stream_close(&stream);
    }
    wall.ticksPerSecond = (wall.rate > 0 ? wall.rate : 25) * speed;
    wall.cellWidth = wall.widths[0] / 2;
    wall.cellHeight = wall.heights[0] / 2;
    wall.mosaic = (uint8_t *)calloc((size_t)wall.cellWidth * wall.cellHeight * kChannels * 3, 1);
    allocated = wall.mosaic != NULL;
    for (k = 0; k < kChannels; ++k) {
        wall.pictures[k] = (uint8_t *)malloc((size_t)wall.widths[k] * wall.heights[k] * 3 / 2);
        if (!wall.pictures[k]) allocated = 0;
    }
    if (!allocated || Deco_Init() != 0) {
        fprintf(stderr, "wall_host: cannot start the library\n");
        return 1;
    }
    for (k = 0; k < kChannels; ++k) {
        wall.channels[k] = Deco_CreatePlayer(wall.widths[k], wall.heights[k], wall.rate, kRingSlots, kDelay);
        if (wall.channels[k] < 0) {
            fprintf(stderr, "wall_host: cannot open channel %d (%dx%d)\n", k, wall.widths[k], wall.heights[k]);
            Deco_Clear();
            return 1;
        }
        /* Hold the last good picture after a damaged unit; a host that sees a
         * gap in its transport's sequence numbers also calls Deco_ReportLoss. */
        Deco_SetChannelOption(wall.channels[k], DECO_OPTION_WAIT_FOR_INTRA, 1);
    }
    pthread_mutex_init(&wall.lock, NULL);
    wall.feedersRunning = kFeeders;
    for (k = 0; k < kFeeders; ++k) {
        feeders[k].wall = &wall;
        feeders[k].first = k * (kChannels / kFeeders);
        if (pthread_create(&feederThreads[k], NULL, feeder_thread, &feeders[k]) != 0) break;
        ++started;
    }
    if (started < kFeeders) {
        fprintf(stderr, "wall_host: cannot start the feeding threads\n");
        pthread_mutex_lock(&wall.lock);
        wall.feedersRunning -= kFeeders - started;
        wall.failed = 1;
        pthread_mutex_unlock(&wall.lock);
    }
    if (pthread_create(&displayThread, NULL, display_thread, &wall) != 0) {
        fprintf(stderr, "wall_host: cannot start the display thread\n");
        status = 1;
    } else {
        pthread_join(displayThread, NULL);
    }
    for (k = 0; k < started; ++k) pthread_join(feederThreads[k], NULL);
    if (wall.failed) status = 1;

    printf("channel  units  decoded  delivered  dropped  overruns  handed-out  skipped  held  damaged\n");
    for (k = 0; k < kChannels; ++k) {
        DecoChannelStats s;
        s.size = sizeof s;
        if (Deco_GetChannelStats(wall.channels[k], &s) != 0) continue;
        printf("%7d %6llu %8llu %10llu %8llu %9llu %11llu %8llu %5llu %8llu\n", wall.channels[k],
               (unsigned long long)s.unitsTaken, (unsigned long long)s.picturesDecoded,
               (unsigned long long)s.picturesDelivered, (unsigned long long)s.picturesDropped,
               (unsigned long long)s.ringOverruns, (unsigned long long)s.picturesHandedOut,
               (unsigned long long)s.picturesSkippedByReader, (unsigned long long)s.picturesHeldForIntra,
               (unsigned long long)s.picturesDamaged);
    }
    if (write_ppm(argv[1], wall.mosaic, wall.cellWidth * kColumns, wall.cellHeight * (kChannels / kColumns)) != 0) {
        status = 1;
    }
    for (k = 0; k < kChannels; ++k) Deco_DeletePlayer(wall.channels[k]);
    Deco_Clear();
    pthread_mutex_destroy(&wall.lock);
    free(wall.mosaic);
    for (k = 0; k < kChannels; ++k) free(wall.pictures[k]);
    return status;
}
