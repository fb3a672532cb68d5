// The music lock: an advisory lock on a per-user file, so that of the saver
// processes XScreenSaver starts (one per monitor) only one plays the song.
// Every saver of a user walks the same places in the same order and stops at
// the first usable one, so they all meet on the same file.
#include "platform_services.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kRuntimeLockName = "sparse-saver-music.lock";
constexpr const char* kDefaultTemporaryFolder = "/tmp";
constexpr auto kRetryInterval = std::chrono::milliseconds(20);

int lockFile = -1;
bool lockDecided = false;
bool lockHeld = false;

enum class LockAnswer { Taken, HeldByOther, Unusable };

bool IsFolder(const char* path, bool mustBeOurs) {
    struct stat info = {};
    if (path == nullptr || path[0] != '/' || stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    return !mustBeOurs || info.st_uid == geteuid();
}

// The runtime folder when it is ours, then the temporary folder (TMPDIR when
// it names a folder, else /tmp) under a name that carries the user's id.
std::vector<std::string> LockPlaces() {
    std::vector<std::string> places;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsFolder(runtime, true)) places.push_back(std::string(runtime) + "/" + kRuntimeLockName);
    const char* temporary = std::getenv("TMPDIR");
    if (!IsFolder(temporary, false)) temporary = kDefaultTemporaryFolder;
    places.push_back(std::string(temporary) + "/sparse-saver-" + std::to_string(getuid()) + ".lock");
    return places;
}

// Only a regular file of our own will do: a folder, a link, a FIFO or a file
// someone else made there could otherwise silence us or be used against us.
// Reading is all flock needs; O_NONBLOCK keeps a FIFO from holding us up.
int OpenLockFile(const std::string& path) {
    int file = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (file < 0) return -1;
    struct stat info = {};
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(file);
        return -1;
    }
    return file;
}

LockAnswer TryLock(int file) {
    int result;
    while ((result = flock(file, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0) return LockAnswer::Taken;
    return errno == EWOULDBLOCK ? LockAnswer::HeldByOther : LockAnswer::Unusable;
}

// A holder that is ending lets go when it has closed its sound device, so a
// saver started in its place waits for that rather than running silent.
LockAnswer WaitForLock(int file, DWORD patienceMilliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMilliseconds);
    for (;;) {
        LockAnswer answer = TryLock(file);
        if (answer != LockAnswer::HeldByOther || std::chrono::steady_clock::now() >= deadline) return answer;
        std::this_thread::sleep_for(kRetryInterval);
    }
}

// Nowhere usable to meet leaves the music on: silence would then need no
// other player at all.
bool Lock(DWORD patienceMilliseconds) {
    for (const std::string& place : LockPlaces()) {
        int file = OpenLockFile(place);
        if (file < 0) continue;
        LockAnswer answer = WaitForLock(file, patienceMilliseconds);
        if (answer == LockAnswer::Taken) {
            lockFile = file;
            return true;
        }
        close(file);
        if (answer == LockAnswer::HeldByOther) return false;
    }
    return true;
}

}  // namespace

bool TakeMusicLock(DWORD patienceMilliseconds) {
    if (!lockDecided) {
        lockHeld = Lock(patienceMilliseconds);
        lockDecided = true;
    }
    return lockHeld;
}

void ReleaseMusicLock() {
    if (lockFile >= 0) {
        close(lockFile);  // closing the only descriptor drops the lock
        lockFile = -1;
    }
    lockDecided = false;
    lockHeld = false;
}
