// The music lock as two savers of one user meet on it: wherever the user's
// folders leave the lock file, exactly one of them plays; a lock file of
// another user silences no one; a holder that lets go hands the music over.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/include/platform_services.h"

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr DWORD kNoPatience = 0;
constexpr DWORD kGenerousPatience = 30000;  // ms; only reached if the hand-over fails
constexpr auto kHolderLingers = std::chrono::milliseconds(300);

// XDG_RUNTIME_DIR and TMPDIR point into a fresh folder for the test's life.
class LockFolders {
public:
    LockFolders() {
        char pattern[] = "/tmp/sparse-lock-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();  // never the user's real folders
        root_ = pattern;
        std::filesystem::create_directory(Runtime());
        std::filesystem::create_directory(Temporary());
        Save("XDG_RUNTIME_DIR", runtime_);
        Save("TMPDIR", temporary_);
        setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
        setenv("TMPDIR", Temporary().c_str(), 1);
    }
    ~LockFolders() {
        Restore("XDG_RUNTIME_DIR", runtime_);
        Restore("TMPDIR", temporary_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    LockFolders(const LockFolders&) = delete;
    LockFolders& operator=(const LockFolders&) = delete;

    std::string Root() const { return root_; }
    std::string Runtime() const { return root_ + "/runtime"; }
    std::string Temporary() const { return root_ + "/tmp"; }
    std::string RuntimeLock() const { return Runtime() + "/sparse-saver-music.lock"; }
    std::string TemporaryLock() const {
        return Temporary() + "/sparse-saver-" + std::to_string(getuid()) + ".lock";
    }

private:
    struct Saved {
        bool had = false;
        std::string value;
    };
    static void Save(const char* name, Saved& saved) {
        const char* value = std::getenv(name);
        saved.had = value != nullptr;
        saved.value = saved.had ? value : "";
    }
    static void Restore(const char* name, const Saved& saved) {
        if (saved.had) {
            setenv(name, saved.value.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    std::string root_;
    Saved runtime_, temporary_;
};

// Another saver of the same user: a child process asking for the lock. It
// forgets the answer it inherited first; closing its copy of the parent's
// descriptor leaves the parent's lock in place.
bool SecondSaverPlays() {
    pid_t child = fork();
    if (child == 0) {
        ReleaseMusicLock();
        _exit(TakeMusicLock(kNoPatience) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

bool MakeFile(const std::string& path) { return std::ofstream(path).good(); }

struct Place {
    const char* name;
    std::function<bool(const LockFolders&)> prepare;  // false: cannot be set up here
};

class MusicLockPlaces : public ::testing::TestWithParam<Place> {
protected:
    void TearDown() override { ReleaseMusicLock(); }
};

// Each of these once let every saver play: a lock each took on its own, or
// no lock at all.
TEST_P(MusicLockPlaces, ExactlyOneOfTwoSaversPlays) {
    LockFolders folders;
    if (!GetParam().prepare(folders)) GTEST_SKIP() << "cannot be set up here";
    ASSERT_TRUE(TakeMusicLock(kNoPatience));
    EXPECT_FALSE(SecondSaverPlays());
    ReleaseMusicLock();
    EXPECT_TRUE(SecondSaverPlays());
}

INSTANTIATE_TEST_SUITE_P(
    AnyFolders, MusicLockPlaces,
    ::testing::Values(
        Place{"RuntimeFolder", [](const LockFolders&) { return true; }},
        Place{"NoRuntimeFolder", [](const LockFolders&) { return unsetenv("XDG_RUNTIME_DIR") == 0; }},
        Place{"RuntimeFolderIsAFile",
              [](const LockFolders& f) { return setenv("XDG_RUNTIME_DIR", (f.Root() + "/file").c_str(), 1) == 0 &&
                                                MakeFile(f.Root() + "/file"); }},
        Place{"RuntimeFolderIsRelative", [](const LockFolders&) { return setenv("XDG_RUNTIME_DIR", "tmp", 1) == 0; }},
        Place{"RuntimeFolderIsMissing",
              [](const LockFolders& f) { return setenv("XDG_RUNTIME_DIR", (f.Root() + "/gone").c_str(), 1) == 0; }},
        Place{"RuntimeFolderOfAnotherUser", [](const LockFolders& f) { return chown(f.Runtime().c_str(), kOtherUser, -1) == 0; }},
        Place{"LockIsAFolder", [](const LockFolders& f) { return mkdir(f.RuntimeLock().c_str(), 0700) == 0; }},
        Place{"LockIsALinkToAFolder",
              [](const LockFolders& f) { return symlink(f.Root().c_str(), f.RuntimeLock().c_str()) == 0; }},
        Place{"LockIsALinkToAFile",
              [](const LockFolders& f) {
                  return MakeFile(f.Root() + "/file") && symlink((f.Root() + "/file").c_str(), f.RuntimeLock().c_str()) == 0;
              }},
        Place{"LockIsADanglingLink",
              [](const LockFolders& f) { return symlink((f.Root() + "/gone").c_str(), f.RuntimeLock().c_str()) == 0; }},
        Place{"LockIsAFifo", [](const LockFolders& f) { return mkfifo(f.RuntimeLock().c_str(), 0600) == 0; }},
        Place{"LockIsUnreadable",
              [](const LockFolders& f) {
                  // Root reads any file: only an ordinary user meets this.
                  return geteuid() != 0 && MakeFile(f.RuntimeLock()) && chmod(f.RuntimeLock().c_str(), 0) == 0;
              }},
        Place{"LockOfAnotherUser",
              [](const LockFolders& f) {
                  return MakeFile(f.RuntimeLock()) && chown(f.RuntimeLock().c_str(), kOtherUser, -1) == 0;
              }}),
    [](const ::testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

class MusicLockTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseMusicLock(); }
    LockFolders folders;
};

// Another process's hold on the lock file at path: its descriptor, or -1.
int HoldLockFile(const std::string& path) {
    int file = open(path.c_str(), O_RDONLY | O_CREAT, 0600);
    if (file >= 0 && flock(file, LOCK_EX | LOCK_NB) != 0) {
        close(file);
        return -1;
    }
    return file;
}

// Anyone may create the shared temporary folder's lock name first and hold
// it; that must not silence this user's savers.
TEST_F(MusicLockTest, ALockFileOfAnotherUserSilencesNoOne) {
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(MakeFile(folders.TemporaryLock()));
    if (chown(folders.TemporaryLock().c_str(), kOtherUser, -1) != 0) GTEST_SKIP() << "needs root to give a file away";
    int other = HoldLockFile(folders.TemporaryLock());
    ASSERT_GE(other, 0);
    EXPECT_TRUE(TakeMusicLock(kNoPatience));
    close(other);
}

TEST_F(MusicLockTest, WhileAnotherHoldsItTheMusicIsNotOurs) {
    int other = HoldLockFile(folders.RuntimeLock());
    ASSERT_GE(other, 0);
    EXPECT_FALSE(TakeMusicLock(kNoPatience));
    close(other);
}

// A saver started while the one before it is still ending: it waits for the
// lock and plays.
TEST_F(MusicLockTest, AHolderThatLetsGoHandsTheMusicOver) {
    int holder = HoldLockFile(folders.RuntimeLock());
    ASSERT_GE(holder, 0);
    std::thread ending([holder] {
        std::this_thread::sleep_for(kHolderLingers);
        close(holder);
    });
    EXPECT_TRUE(TakeMusicLock(kGenerousPatience));
    ending.join();
}

}  // namespace
