/* Advances one absolute deadline by a period per wait, so a late caller catches up without
   sleeping. */
#define _POSIX_C_SOURCE 200809L
#include "ticker.h"

#include <errno.h>

void ticker_start(Ticker *ticker, double perSecond) {
    ticker->periodNs = (long)(1e9 / perSecond);
    if (ticker->periodNs < 1) ticker->periodNs = 1;
    clock_gettime(CLOCK_MONOTONIC, &ticker->next);
}

void ticker_wait(Ticker *ticker) {
    ticker->next.tv_nsec += ticker->periodNs;
    while (ticker->next.tv_nsec >= 1000000000L) {
        ticker->next.tv_nsec -= 1000000000L;
        ticker->next.tv_sec += 1;
    }
    /* The deadline is absolute, so after a signal the same sleep is simply repeated. */
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ticker->next, NULL) == EINTR) {
    }
}
