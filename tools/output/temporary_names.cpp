#include "tools/output/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

namespace {

constexpr int kSlotCount = 16;
// A writer may still add a file while a folder is emptied; a few passes
// catch up with it.
constexpr int kFolderPasses = 4;
constexpr std::size_t kListingBytes = 4096;
// Signals whose default action ends the process without a chance to clean up.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT,  SIGQUIT, SIGPIPE, SIGTERM,   SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

enum SlotState : int { kFree, kFilling, kLive };

struct Slot {
    std::atomic<int> state{kFree};
    bool folder;
    char path[PATH_MAX];
};

Slot slots[kSlotCount];
std::once_flag handlersInstalled;

static_assert(std::atomic<int>::is_always_lock_free, "slots are read from a signal handler");

// System calls only, as a signal handler may make: no allocation, no stdio.
void RemoveFolder(const char* path) {
    for (int pass = 0; pass < kFolderPasses; ++pass) {
        const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) return;
        alignas(dirent64) char listing[kListingBytes];
        ssize_t size;
        while ((size = getdents64(folder, listing, sizeof listing)) > 0) {
            for (ssize_t offset = 0; offset < size;) {
                const auto* entry = reinterpret_cast<const dirent64*>(listing + offset);
                const char* name = entry->d_name;
                const bool dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
                if (!dots) unlinkat(folder, name, 0);
                offset += entry->d_reclen;
            }
        }
        close(folder);
        if (rmdir(path) == 0 || errno != ENOTEMPTY) return;
    }
}

void RemoveNamesAndEnd(int signal) {
    const int savedErrno = errno;
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) != kLive) continue;
        if (slot.folder) {
            RemoveFolder(slot.path);
        } else {
            unlink(slot.path);
        }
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

int Register(const std::string& path, bool folder) {
    if (path.size() >= PATH_MAX) return -1;
    std::call_once(handlersInstalled, InstallHandlers);
    for (int i = 0; i < kSlotCount; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].folder = folder;
        slots[i].state.store(kLive, std::memory_order_release);
        return i;
    }
    return -1;
}

}  // namespace

int RegisterTemporaryName(const std::string& path) { return Register(path, false); }

int RegisterTemporaryFolder(const std::string& path) { return Register(path, true); }

void ForgetTemporaryName(int slot) {
    if (slot >= 0 && slot < kSlotCount) slots[slot].state.store(kFree, std::memory_order_release);
}
