/* A periodic tick on the monotonic clock, as a display timer: each wait ends
 * at the next multiple of the period after the start, so ticks do not drift
 * with the time spent between them. */
#ifndef EXAMPLES_TICKER_H
#define EXAMPLES_TICKER_H

#include <time.h>

typedef struct Ticker {
    struct timespec next;
    long periodNs;
} Ticker;

/* A ticker of `perSecond` ticks per second (above 0), starting now. */
void ticker_start(Ticker *ticker, double perSecond);

/* Sleeps until the next tick. */
void ticker_wait(Ticker *ticker);

#endif
