#include "tools/output/temporary_names.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

namespace {

constexpr int kSlotCount = 16;
// Signals whose default action ends the process without a chance to clean up.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT,  SIGQUIT, SIGPIPE, SIGTERM,   SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

enum SlotState : int { kFree, kFilling, kLive };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

Slot slots[kSlotCount];
std::once_flag handlersInstalled;

static_assert(std::atomic<int>::is_always_lock_free, "slots are read from a signal handler");

void RemoveNamesAndEnd(int signal) {
    const int savedErrno = errno;
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == kLive) unlink(slot.path);
    }
    // SA_RESETHAND put the default action back; the signal, held while this
    // handler runs, ends the process as soon as it returns.
    raise(signal);
    errno = savedErrno;
}

// Signals the program handles or ignores itself are left to it.
void InstallHandlers() {
    for (int signal : kEndingSignals) {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0) {
            continue;
        }
        struct sigaction action = {};
        action.sa_handler = RemoveNamesAndEnd;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

int RegisterTemporaryName(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    std::call_once(handlersInstalled, InstallHandlers);
    for (int i = 0; i < kSlotCount; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].state.store(kLive, std::memory_order_release);
        return i;
    }
    return -1;
}

void ForgetTemporaryName(int slot) {
    if (slot >= 0 && slot < kSlotCount) slots[slot].state.store(kFree, std::memory_order_release);
}
