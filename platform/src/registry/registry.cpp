// The registry functions over one text file,
// $XDG_CONFIG_HOME/sparse-saver/registry.reg (~/.config/sparse-saver/ when
// XDG_CONFIG_HOME is unset, empty or not an absolute path).
//
// Every call reads the file afresh, so hand edits take effect at once. A
// missing, unreadable or malformed file reads as an empty registry, and a
// read never writes. So does anything that is not a regular file (a FIFO, a
// device, a folder, or a link to one): it is never waited on, read or
// replaced. A write replaces the file atomically and keeps every other line
// as it was; it refuses (ERROR_BADDB) to touch a malformed file and
// (ERROR_ACCESS_DENIED) one it cannot read or that is no regular file,
// rather than lose their lines.
#include <windows.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "registry/registry_file.h"
#include "registry/registry_location.h"

namespace {

constexpr const char* kRootName = "HKEY_CURRENT_USER";
constexpr const char* kFolderName = "sparse-saver";
constexpr const char* kFileName = "registry.reg";
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kNewFileMode = 0600;
// Far above anything this program stores; a larger file is not ours to parse.
constexpr off_t kMaxFileBytes = 4 * 1024 * 1024;
constexpr DWORD kMaxValueBytes = 1024 * 1024;

struct OpenKey {
    std::string path;  // full path, starting with HKEY_CURRENT_USER
};

std::mutex registryMutex;
std::set<OpenKey*> openKeys;

enum class FileState { Missing, Loaded, Unreadable, NotAFile, Malformed };

std::optional<std::string> HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home);
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                   entry->pw_dir[0] == '/') {
        return std::string(entry->pw_dir);
    }
    return std::nullopt;
}

std::optional<std::string> ConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config);
    }
    auto home = HomeFolder();
    if (!home) {
        return std::nullopt;
    }
    return *home + "/.config";
}

std::optional<std::string> RegistryFolder() {
    auto config = ConfigFolder();
    if (!config) {
        return std::nullopt;
    }
    return *config + "/" + kFolderName;
}

// Where a write goes: through a symbolic link to the file it names.
std::string ResolvedFilePath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

FileState ReadRegistryFile(const std::string& path, std::string& text) {
    // Non-blocking, so that opening a FIFO does not wait for a writer; it is
    // refused just below.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable;
    }
    struct stat info {};
    if (fstat(file, &info) != 0) {
        close(file);
        return FileState::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        close(file);
        return FileState::NotAFile;
    }
    if (info.st_size > kMaxFileBytes) {
        close(file);
        return FileState::Unreadable;
    }
    text.reserve(static_cast<std::size_t>(info.st_size));
    text.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t count = read(file, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 || static_cast<off_t>(text.size()) + count > kMaxFileBytes) {
            close(file);
            return FileState::Unreadable;
        }
        if (count == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    close(file);
    return FileState::Loaded;
}

// The document as the file holds it; an empty one when the file is missing.
FileState LoadRegistry(RegistryDocument& document) {
    const auto folder = RegistryFolder();
    if (!folder) {
        document = EmptyRegistryDocument();
        return FileState::Missing;
    }
    std::string text;
    const FileState state = ReadRegistryFile(*folder + "/" + kFileName, text);
    if (state != FileState::Loaded) {
        document = EmptyRegistryDocument();
        return state;
    }
    if (!ParseRegistryText(std::move(text), document)) {
        document = EmptyRegistryDocument();
        return FileState::Malformed;
    }
    return FileState::Loaded;
}

LSTATUS ErrorFromErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    default:
        return ERROR_WRITE_FAULT;
    }
}

// mkdir -p, new folders private to the user.
bool MakeFolders(const std::string& folder) {
    for (std::size_t slash = 1; slash <= folder.size(); ++slash) {
        if (slash == folder.size() || folder[slash] == '/') {
            const std::string part = folder.substr(0, slash);
            if (mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int file, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(file, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// Temporary file beside the target, flushed to disk, then renamed over it:
// a crash leaves either the old file or the new one, never a part.
LSTATUS SaveRegistry(const RegistryDocument& document) {
    const auto folder = RegistryFolder();
    if (!folder) {
        return ERROR_ACCESS_DENIED;
    }
    if (!MakeFolders(*folder)) {
        return ErrorFromErrno(errno);
    }
    const std::string target = ResolvedFilePath(*folder + "/" + kFileName);
    const std::string targetFolder = target.substr(0, target.rfind('/'));
    std::string temporary = targetFolder + "/." + kFileName + ".XXXXXX";
    const int file = mkstemp(temporary.data());
    if (file < 0) {
        return ErrorFromErrno(errno);
    }
    struct stat existing {};
    const mode_t mode = stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : kNewFileMode;
    const std::string text = FormatRegistryText(document);
    int error = 0;
    if (fchmod(file, mode) != 0 || !WriteAll(file, text) || fsync(file) != 0) {
        error = errno;
    }
    if (close(file) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temporary.c_str());
        return ErrorFromErrno(error);
    }
    // Makes the rename itself durable.
    const int directory = open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return ERROR_SUCCESS;
}

// Holds the registry folder locked (flock) from the read to the rename of a
// write, so that two processes setting values at once do not lose one of
// them. Best effort: where the folder cannot be made or locked, the write
// goes ahead unlocked.
class RegistryWriteLock {
public:
    RegistryWriteLock() {
        const auto folder = RegistryFolder();
        if (!folder || !MakeFolders(*folder)) {
            return;
        }
        folder_ = open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_ >= 0) {
            while (flock(folder_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~RegistryWriteLock() {
        if (folder_ >= 0) {
            close(folder_);  // releases the lock
        }
    }
    RegistryWriteLock(const RegistryWriteLock&) = delete;
    RegistryWriteLock& operator=(const RegistryWriteLock&) = delete;

private:
    int folder_ = -1;
};

// A document that may be written back: refused when the file's lines could
// not all be kept.
LSTATUS LoadRegistryForWrite(RegistryDocument& document) {
    switch (LoadRegistry(document)) {
    case FileState::Missing:
    case FileState::Loaded:
        return ERROR_SUCCESS;
    case FileState::Malformed:
        return ERROR_BADDB;
    case FileState::Unreadable:
    case FileState::NotAFile:
        break;
    }
    return ERROR_ACCESS_DENIED;
}

bool IsCurrentUserRoot(HKEY key) { return key == HKEY_CURRENT_USER; }

// The full path of an open key or the root; nothing for a bad handle.
std::optional<std::string> KeyPath(HKEY key) {
    if (IsCurrentUserRoot(key)) {
        return std::string(kRootName);
    }
    auto* open = reinterpret_cast<OpenKey*>(key);
    if (openKeys.count(open) == 0) {
        return std::nullopt;
    }
    return open->path;
}

// Parent path plus a relative subkey; nothing when the subkey is not a
// plain backslash-separated path (empty parts, leading backslash).
std::optional<std::string> JoinKeyPath(const std::string& parent, LPCSTR subKey) {
    std::string path = parent;
    if (subKey == nullptr || subKey[0] == '\0') {
        return path;
    }
    std::string_view rest(subKey);
    if (rest.back() == '\\') {
        rest.remove_suffix(1);
    }
    while (true) {
        const auto slash = rest.find('\\');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part.find_first_of("[]\r\n") != std::string_view::npos) {
            return std::nullopt;
        }
        path += '\\';
        path += part;
        if (slash == std::string_view::npos) {
            return path;
        }
        rest.remove_prefix(slash + 1);
    }
}

LSTATUS OpenHandle(const std::string& path, PHKEY result) {
    auto* key = new (std::nothrow) OpenKey{path};
    if (key == nullptr) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    openKeys.insert(key);
    *result = reinterpret_cast<HKEY>(key);
    return ERROR_SUCCESS;
}

std::string ValueName(LPCSTR valueName) { return valueName != nullptr ? std::string(valueName) : std::string(); }

}  // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    std::lock_guard lock(registryMutex);
    const auto parent = KeyPath(key);
    if (!parent) {
        return ERROR_INVALID_HANDLE;
    }
    const auto path = JoinKeyPath(*parent, subKey);
    if (!path) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (*path != kRootName) {
        RegistryDocument document;
        LoadRegistry(document);
        if (!RegistryKeyExists(document, *path)) {
            return ERROR_FILE_NOT_FOUND;
        }
    }
    return OpenHandle(*path, result);
}

LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR, DWORD options, REGSAM,
                               const LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    if (result == nullptr || reserved != 0 || options != REG_OPTION_NON_VOLATILE) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    std::lock_guard lock(registryMutex);
    const auto parent = KeyPath(key);
    if (!parent) {
        return ERROR_INVALID_HANDLE;
    }
    const auto path = JoinKeyPath(*parent, subKey);
    if (!path) {
        return ERROR_INVALID_PARAMETER;
    }
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    if (*path != kRootName) {
        RegistryDocument document;
        const RegistryWriteLock writeLock;
        if (const LSTATUS status = LoadRegistryForWrite(document); status != ERROR_SUCCESS) {
            return status;
        }
        if (!RegistryKeyExists(document, *path)) {
            AddRegistryKey(document, *path);
            if (const LSTATUS status = SaveRegistry(document); status != ERROR_SUCCESS) {
                return status;
            }
            outcome = REG_CREATED_NEW_KEY;
        }
    }
    const LSTATUS status = OpenHandle(*path, result);
    if (status == ERROR_SUCCESS && disposition != nullptr) {
        *disposition = outcome;
    }
    return status;
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD dataSize) {
    if (reserved != nullptr || (data != nullptr && dataSize == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(registryMutex);
    const auto path = KeyPath(key);
    if (!path) {
        return ERROR_INVALID_HANDLE;
    }
    RegistryDocument document;
    LoadRegistry(document);
    const std::optional<RegistryValue> value = FindRegistryValue(document, *path, ValueName(valueName));
    if (!value) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (type != nullptr) {
        *type = value->type;
    }
    if (dataSize == nullptr) {
        return ERROR_SUCCESS;
    }
    const auto size = static_cast<DWORD>(value->data.size());
    if (data != nullptr && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (data != nullptr && size > 0) {
        std::memcpy(data, value->data.data(), size);
    }
    *dataSize = size;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD dataSize) {
    if (reserved != 0 || (data == nullptr && dataSize != 0) || dataSize > kMaxValueBytes) {
        return ERROR_INVALID_PARAMETER;
    }
    // A line break in a name could not be written as one line of the file.
    if (valueName != nullptr && std::strpbrk(valueName, "\r\n") != nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(registryMutex);
    const auto path = KeyPath(key);
    if (!path) {
        return ERROR_INVALID_HANDLE;
    }
    // The root holds no values in the file's syntax.
    if (*path == kRootName) {
        return ERROR_ACCESS_DENIED;
    }
    RegistryDocument document;
    const RegistryWriteLock writeLock;
    if (const LSTATUS status = LoadRegistryForWrite(document); status != ERROR_SUCCESS) {
        return status;
    }
    RegistryValue value;
    value.name = ValueName(valueName);
    value.type = type;
    if (dataSize > 0) {
        value.data.assign(data, data + dataSize);
    }
    SetRegistryValue(document, *path, value);
    return SaveRegistry(document);
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    if (IsCurrentUserRoot(key)) {
        return ERROR_SUCCESS;
    }
    std::lock_guard lock(registryMutex);
    auto* open = reinterpret_cast<OpenKey*>(key);
    if (openKeys.erase(open) == 0) {
        return ERROR_INVALID_HANDLE;
    }
    delete open;
    return ERROR_SUCCESS;
}

std::string RegistryFileLocation() {
    const auto folder = RegistryFolder();
    return folder ? *folder + "/" + kFileName : std::string();
}
