#include "tools/output/interrupts.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace {

// Set in a handler and read by any thread (a capture's writer too).
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int) { interrupted.store(true, std::memory_order_relaxed); }

}  // namespace

// A hang-up ignored from the start (nohup) stays ignored.
void CatchInterrupts() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current = {};
        if (signal == SIGHUP && sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

bool Interrupted() { return interrupted.load(std::memory_order_relaxed); }
