// The music lock: an advisory lock on a per-user file, so that of the saver
// processes XScreenSaver starts (one per monitor) only one plays the song.
#include "platform_services.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr const char* kLockName = "sparse-saver-music.lock";

int lockFile = -1;
bool lockDecided = false;
bool lockHeld = false;

std::string LockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/" + kLockName;
    }
    return "/tmp/sparse-saver-" + std::to_string(getuid()) + ".lock";
}

// Only another holder keeps the music off: a file that cannot be opened (a
// read-only folder, a name someone else took in /tmp) leaves it on.
bool Lock() {
    lockFile = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFile < 0) {
        return true;
    }
    int result;
    while ((result = flock(lockFile, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0) {
        return true;
    }
    bool taken = errno == EWOULDBLOCK;
    close(lockFile);
    lockFile = -1;
    return !taken;
}

}  // namespace

bool TakeMusicLock() {
    if (!lockDecided) {
        lockHeld = Lock();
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
