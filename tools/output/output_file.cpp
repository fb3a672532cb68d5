#include "tools/output/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

#include "tools/output/interrupts.h"
#include "tools/output/temporary_names.h"

namespace {

constexpr std::size_t kWriteChunkBytes = 64 * 1024;
// Before the umask, as for any new file.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;
constexpr int kMaxLinkDepth = 40;
constexpr int kNameAttempts = 100;
constexpr const char* kStandardOutputName = "-";
// Names that mean a descriptor the process already holds, as shells and
// other tools read them; "/dev/stdout" is a link whose target ("pipe:[N]"
// for a pipe) is no path.
constexpr const char* kStreamNames[] = {"/dev/stdout", "/dev/stderr"};
constexpr const char* kDescriptorFolders[] = {"/dev/fd/", "/proc/self/fd/"};
// How often a wait for a FIFO's reader, or for room in a pipe, looks whether
// the tool was asked to stop.
constexpr int kWaitSliceMilliseconds = 50;
// Short, so that a target name of any allowed length still works.
constexpr const char* kStandInPrefix = ".output-";

bool Fail(const std::string& path, int error, std::string* message) {
    *message = "cannot write " + path + ": " + std::strerror(error);
    return false;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The path a write lands on: symbolic links followed, dangling ones too.
// False with errno set.
bool FollowLinks(const std::string& path, std::string* resolved) {
    std::string current = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat info = {};
        if (lstat(current.c_str(), &info) != 0 && errno != ENOENT) return false;
        if (!S_ISLNK(info.st_mode)) {
            *resolved = current;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), link, sizeof link);
        if (length < 0) return false;
        if (std::size_t(length) >= sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string next(link, std::size_t(length));
        current = !next.empty() && next.front() == '/' ? next : FolderOf(current) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// False with EINTR once the tool is asked to stop.
bool WaitForRoom(int descriptor) {
    while (!Interrupted()) {
        pollfd room = {descriptor, POLLOUT, 0};
        const int ready = poll(&room, 1, kWaitSliceMilliseconds);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
    errno = EINTR;
    return false;
}

// Outputs that can block (pipes, FIFOs, devices) are non-blocking, so that a
// reader that stops reading never holds the tool past an interrupt.
bool WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t count = write(descriptor, bytes, size);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitForRoom(descriptor)) return false;
            continue;
        }
        if (count < 0 && errno == EINTR && !Interrupted()) continue;
        if (count <= 0) {
            if (count == 0) errno = EIO;
            return false;
        }
        bytes += count;
        size -= std::size_t(count);
    }
    return true;
}

bool FlushPending(OutputFile* output, std::string* error) {
    if (output->pending.empty()) return true;
    if (!WriteAll(output->descriptor, output->pending.data(), output->pending.size())) {
        return Fail(output->path, errno, error);
    }
    output->pending.clear();
    return true;
}

void CloseDescriptor(OutputFile* output) {
    if (output->descriptor >= 0 && output->ownsDescriptor) close(output->descriptor);
    output->descriptor = -1;
}

// Old kernels and some file systems (network ones, FAT) make no unnamed files.
bool LacksUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

std::string ProcPathOf(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

// A name in `folder` that nothing has: the moment's nanoseconds and the
// process make it unlikely to be taken; the caller retries when it is.
std::string FreshName(const std::string& folder, int attempt) {
    const auto now = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::uint64_t mixed = now ^ (std::uint64_t(getpid()) << 24) ^ std::uint64_t(attempt) * 0x9E3779B97F4A7C15u;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x", unsigned(mixed % 0x1000000u));
    return folder + "/" + kStandInPrefix + suffix;
}

// The unnamed file becomes the target. Linking fails on an existing name, so
// an existing file is replaced by a rename from a name of our own, held for
// that instant only.
bool PlaceUnnamedFile(OutputFile* output) {
    const std::string source = ProcPathOf(output->descriptor);
    if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, output->targetPath.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
    const std::string folder = FolderOf(output->targetPath);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = FreshName(folder, attempt);
        const int slot = RegisterTemporaryName(name);
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            const int linkError = errno;
            ForgetTemporaryName(slot);
            if (linkError == EEXIST) continue;
            errno = linkError;
            return false;
        }
        const bool renamed = rename(name.c_str(), output->targetPath.c_str()) == 0;
        const int renameError = errno;
        if (!renamed) unlink(name.c_str());
        ForgetTemporaryName(slot);
        errno = renameError;
        return renamed;
    }
    errno = EEXIST;
    return false;
}

// The descriptor a stream name stands for, or -1.
int StreamDescriptor(const std::string& path) {
    if (path == kStandardOutputName || path == kStreamNames[0]) return STDOUT_FILENO;
    if (path == kStreamNames[1]) return STDERR_FILENO;
    for (const char* folder : kDescriptorFolders) {
        const std::string prefix = folder;
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string number = path.substr(prefix.size());
        if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::stoi(number);
    }
    return -1;
}

// A descriptor the process was given. A pipe is opened again through /proc,
// so that the tool's own open file (made non-blocking) is not the one it
// shares with others; anything else is written through as it is.
bool OpenStream(OutputFile* output, int descriptor, std::string* error) {
    struct stat info = {};
    if (fstat(descriptor, &info) != 0) return Fail(output->path, errno, error);
    if (isatty(descriptor)) {
        *error = output->path == kStandardOutputName ? std::string("cannot write to standard output: it is a terminal")
                                                     : "cannot write " + output->path + ": it is a terminal";
        return false;
    }
    output->direct = true;
    if (S_ISFIFO(info.st_mode)) {
        const int own = open(ProcPathOf(descriptor).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (own >= 0) {
            output->descriptor = own;
            output->ownsDescriptor = true;
            return true;
        }
    }
    output->descriptor = descriptor;
    output->ownsDescriptor = false;
    return true;
}

// A device or a FIFO, opened without blocking: a FIFO with no reader yet is
// waited for (until an interrupt). False with *regular set when it turned out
// to be a regular file after all.
bool OpenDirect(OutputFile* output, const std::string& target, bool* regular, std::string* error) {
    *regular = false;
    int descriptor = -1;
    for (;;) {
        descriptor = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor >= 0 || errno != ENXIO) break;
        if (Interrupted()) return Fail(output->path, EINTR, error);
        usleep(kWaitSliceMilliseconds * 1000);
    }
    if (descriptor < 0) return Fail(output->path, errno, error);
    struct stat info = {};
    if (fstat(descriptor, &info) != 0 || S_ISREG(info.st_mode)) {
        close(descriptor);
        *regular = true;
        return false;
    }
    output->descriptor = descriptor;
    output->ownsDescriptor = true;
    output->direct = true;
    return true;
}

// Root replacing someone's file gives it back to them; anyone else cannot,
// and the file stays theirs.
void KeepOwner(int descriptor, const struct stat& existing) {
    if (geteuid() != 0) return;
    if (fchown(descriptor, existing.st_uid, existing.st_gid) != 0) return;
}

bool OpenReplacement(OutputFile* output, OutputTemporary temporary, const struct stat* existing,
                     std::string* error) {
    const std::string folder = FolderOf(output->targetPath);
    int descriptor = -1;
    if (temporary == OutputTemporary::Unnamed) {
        descriptor = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
        if (descriptor < 0 && !LacksUnnamedFiles(errno)) return Fail(output->path, errno, error);
        // Linking it into place later needs /proc.
        if (descriptor >= 0 && access(ProcPathOf(descriptor).c_str(), F_OK) != 0) {
            close(descriptor);
            descriptor = -1;
        }
    }
    if (descriptor < 0) {
        std::string name = folder + "/" + kStandInPrefix + "XXXXXX";
        descriptor = mkostemp(name.data(), O_CLOEXEC);
        if (descriptor < 0) return Fail(output->path, errno, error);
        output->temporaryPath = name;
        output->signalSlot = RegisterTemporaryName(name);
    }
    output->descriptor = descriptor;
    output->ownsDescriptor = true;
    if (existing) {
        KeepOwner(descriptor, *existing);
        fchmod(descriptor, existing->st_mode & kPermissionBits);
    } else if (!output->temporaryPath.empty()) {
        // mkostemp makes the file private; a new output gets the usual bits.
        fchmod(descriptor, kNewFileMode & ~CurrentUmask());
    }
    return true;
}

}  // namespace

bool OpenOutputFile(const std::string& path, OutputFile* output, std::string* error, OutputTemporary temporary) {
    *output = OutputFile{};
    output->path = path;
    const int stream = StreamDescriptor(path);
    if (stream >= 0) return OpenStream(output, stream, error);
    if (path.empty()) return Fail(path, ENOENT, error);
    // A link the kernel resolves itself (/dev/fd/N of another process, say)
    // may name no path: whatever is not a regular file is opened as named.
    struct stat named = {};
    if (stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode)) {
        bool regular = false;
        if (OpenDirect(output, path, &regular, error)) return true;
        if (!regular) return false;
    }
    std::string target;
    if (!FollowLinks(path, &target)) return Fail(path, errno, error);
    struct stat existing = {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return Fail(path, errno, error);
    if (exists && S_ISDIR(existing.st_mode)) return Fail(path, EISDIR, error);
    if (exists && !S_ISREG(existing.st_mode)) {
        bool regular = false;
        if (OpenDirect(output, target, &regular, error)) return true;
        if (!regular) return false;
        // It was replaced by a regular file meanwhile.
        if (stat(target.c_str(), &existing) != 0) return Fail(path, errno, error);
    }
    // A file the user may not write stays as it is, as with any other writer.
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Fail(path, errno, error);
    output->targetPath = target;
    return OpenReplacement(output, temporary, exists ? &existing : nullptr, error);
}

bool OpenOutputFileInFolder(const std::string& folder, const std::string& name, OutputFile* output,
                            std::string* error, OutputTemporary temporary) {
    const std::string path = folder.empty() ? name : (folder.back() == '/' ? folder : folder + "/") + name;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        *output = OutputFile{};
        return Fail(path, EINVAL, error);
    }
    return OpenOutputFile(path, output, error, temporary);
}

bool WriteOutput(OutputFile* output, const void* bytes, std::size_t size, std::string* error) {
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    if (output->pending.size() + size < kWriteChunkBytes) {
        output->pending.insert(output->pending.end(), data, data + size);
        return true;
    }
    if (!FlushPending(output, error)) return false;
    if (size < kWriteChunkBytes) {
        output->pending.assign(data, data + size);
        return true;
    }
    return WriteAll(output->descriptor, data, size) || Fail(output->path, errno, error);
}

bool RewriteOutput(OutputFile* output, std::uint64_t offset, const void* bytes, std::size_t size,
                   std::string* error) {
    if (output->direct) return Fail(output->path, ESPIPE, error);
    if (!FlushPending(output, error)) return false;
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t count = pwrite(output->descriptor, data, size, off_t(offset));
        if (count <= 0) return Fail(output->path, count == 0 ? EIO : errno, error);
        data += count;
        offset += std::uint64_t(count);
        size -= std::size_t(count);
    }
    return true;
}

bool FinishOutputFile(OutputFile* output, std::string* error) {
    if (!FlushPending(output, error)) {
        AbandonOutputFile(output);
        return false;
    }
    if (output->direct) {
        const std::string path = output->path;
        const bool closed = !output->ownsDescriptor || close(output->descriptor) == 0;
        const int closeError = errno;
        *output = OutputFile{};
        return closed || Fail(path, closeError, error);
    }
    bool placed = fsync(output->descriptor) == 0;
    if (placed) {
        placed = output->temporaryPath.empty() ? PlaceUnnamedFile(output)
                                               : rename(output->temporaryPath.c_str(), output->targetPath.c_str()) == 0;
    }
    if (!placed) {
        const int placeError = errno;
        AbandonOutputFile(output);
        return Fail(output->path, placeError, error);
    }
    ForgetTemporaryName(output->signalSlot);
    output->temporaryPath.clear();
    CloseDescriptor(output);
    SyncFolder(FolderOf(output->targetPath));
    *output = OutputFile{};
    return true;
}

void AbandonOutputFile(OutputFile* output) {
    CloseDescriptor(output);
    if (!output->temporaryPath.empty()) unlink(output->temporaryPath.c_str());
    ForgetTemporaryName(output->signalSlot);
    *output = OutputFile{};
}

void SyncFolder(const std::string& folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

bool WriteWholeOutputFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    OutputFile output;
    if (!OpenOutputFile(path, &output, error)) return false;
    if (!WriteOutput(&output, bytes.data(), bytes.size(), error)) {
        AbandonOutputFile(&output);
        return false;
    }
    return FinishOutputFile(&output, error);
}
