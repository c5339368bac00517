// The library's threads never take an asynchronous signal meant for the
// host, and a write to an output that went away (a closed pipe) fails with
// EPIPE instead of raising SIGPIPE, which would end the host. A thread
// inherits its creator's signal mask, so the threads are created while this
// guard has every signal blocked that a thread may block; the creator's
// mask is restored when the guard ends. Signals that report a fault of the
// thread itself stay open.
#pragma once
#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>

namespace deco {

struct BlockedSignals {
    sigset_t previous;

    BlockedSignals() {
        sigset_t all;
        sigfillset(&all);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&all, fault);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
    }
    ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    BlockedSignals(const BlockedSignals &) = delete;
    BlockedSignals &operator=(const BlockedSignals &) = delete;
};

}  // namespace deco
#endif
