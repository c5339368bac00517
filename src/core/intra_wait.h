// Waiting for an intra picture: a channel whose host asked for it holds its
// last good picture after a lost or damaged unit, instead of handing out
// inter pictures predicted from a wrong one, until an intra picture decodes
// undamaged. Only the copy into the ring changes: every unit is still
// decoded as without the option.
//
// The feeding thread changes the state under the decode lock; the display
// thread and the counters read it, so each word is atomic.
#pragma once
#include <atomic>

namespace deco {

struct IntraWait {
    std::atomic<bool> enabled;   // the host's option, off when a channel opens
    std::atomic<bool> waiting;   // only ever true while enabled
    // The picture decoded last was an intra picture without damage: switching
    // the option on then needs no wait.
    std::atomic<bool> lastIntraWhole;
};

// A channel opened, or its picture size changed: nothing decoded before
// predicts what comes.
inline void intra_wait_restart(IntraWait *wait) {
    wait->lastIntraWhole.store(false);
    wait->waiting.store(wait->enabled.load());
}

// A unit without a picture start, a dropped or skipped picture, a picture
// with a symbol that is no code, or a unit the host reports lost.
inline void intra_wait_note_damage(IntraWait *wait) { intra_wait_restart(wait); }

inline void intra_wait_enable(IntraWait *wait, bool on) {
    wait->enabled.store(on);
    wait->waiting.store(on && !wait->lastIntraWhole.load());
}

// A picture decoded to its end: true when it is held back from the ring.
// An intra picture without damage ends the wait and is delivered.
inline bool intra_wait_holds(IntraWait *wait, bool intra, bool damaged) {
    const bool whole = intra && !damaged;
    wait->lastIntraWhole.store(whole);
    if (damaged) {
        wait->waiting.store(wait->enabled.load());
    } else if (whole) {
        wait->waiting.store(false);
    }
    return wait->waiting.load();
}

}  // namespace deco
