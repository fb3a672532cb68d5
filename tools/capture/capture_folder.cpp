/*
 * Writes a set of files into a fresh folder made by mkdtemp, then moves them into the folder asked
 * for. OpenCaptureFolder makes the fresh folder inside the target when the target exists, or as a
 * hidden sibling when it does not, and registers it so that a signal removes it. CaptureFolderFile
 * names paths inside the fresh folder. FinishCaptureFolder either renames the whole fresh folder
 * into place or moves its files in one by one, then syncs and unregisters. AbandonCaptureFolder
 * deletes the fresh files instead. Calls go Open, then any number of CaptureFolderFile, then
 * Finish or Abandon.
 */
#include "tools/capture/capture_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/output/output_file.h"
#include "tools/output/temporary_names.h"

namespace {

// mkdtemp replaces the six X's with characters that make the name unique.
constexpr const char* kFreshSuffix = ".capture-XXXXXX";
// Before the umask, as mkdir gives a new folder.
constexpr mode_t kNewFolderMode = 0777;

// The folder that holds `path`, and its last name ("shots/" is "shots").
void SplitPath(const std::string& path, std::string* parent, std::string* base) {
    // Trailing slashes are dropped, but a lone "/" is kept. "out/shots/" gives "out" and "shots",
    // "shots" gives "." and "shots", and "/shots" gives "/" and "shots".
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    *parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
    *base = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

mode_t CurrentUmask() {
    // umask has no read-only form, so it is set to 0 to learn the old mask, and the old mask is
    // put straight back.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The names of the files this run wrote.
std::vector<std::string> FreshNames(const std::string& fresh) {
    std::vector<std::string> names;
    DIR* listing = opendir(fresh.c_str());
    if (!listing) return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        // readdir lists "." and ".." as well, and they are not files of the set.
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    return names;
}

// A name of the set that the folder holds as a folder could not be replaced:
// found before anything moves, so that nothing does.
bool NothingInTheWay(const CaptureFolder& folder, const std::vector<std::string>& names, std::string* error) {
    for (const std::string& name : names) {
        const std::string place = folder.path + "/" + name;
        struct stat existing = {};
        // lstat does not follow links, so a symlink to a folder does not count here: rename
        // replaces the link itself. Renaming a file onto a real folder fails, so that case is
        // caught before the first move.
        if (lstat(place.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
            *error = "cannot write " + place + ": " + std::strerror(EISDIR);
            return false;
        }
    }
    return true;
}

bool MoveFilesIn(CaptureFolder* folder, std::string* error) {
    const std::vector<std::string> names = FreshNames(folder->fresh);
    if (!NothingInTheWay(*folder, names, error)) return false;
    for (const std::string& name : names) {
        const std::string place = folder->path + "/" + name;
        // Within one file system, rename replaces any file of the same name in one step. Files
        // already in the folder that the set does not name stay where they are.
        if (rename((folder->fresh + "/" + name).c_str(), place.c_str()) != 0) {
            *error = "cannot write " + place + ": " + std::strerror(errno);
            return false;
        }
    }
    // The fresh folder is empty by now and sits inside the target, so it is removed.
    rmdir(folder->fresh.c_str());
    return true;
}

}  // namespace

bool OpenCaptureFolder(const std::string& path, CaptureFolder* folder, std::string* error) {
    *folder = CaptureFolder{path, {}, false, -1};
    struct stat existing = {};
    folder->existed = stat(path.c_str(), &existing) == 0;
    if (folder->existed && !S_ISDIR(existing.st_mode)) {
        *error = "cannot write into " + path + ": " + std::strerror(ENOTDIR);
        return false;
    }
    std::string parent;
    std::string base;
    SplitPath(path, &parent, &base);
    // For "out/shots" that is "out/shots/.capture-XXXXXX" when the folder exists, and
    // "out/.shots.capture-XXXXXX" when it does not. Either way the fresh folder shares the
    // target's file system, so rename can move things across.
    std::string fresh = folder->existed ? path + "/" + kFreshSuffix : parent + "/." + base + kFreshSuffix;
    // mkdtemp writes the made name into the string's own buffer, so `fresh` holds the real path
    // afterwards.
    if (!mkdtemp(fresh.data())) {
        *error = (folder->existed ? "cannot write into " : "cannot make the folder ") + path + ": " +
                 std::strerror(errno);
        return false;
    }
    // mkdtemp makes it private; a folder that takes its place gets the usual bits.
    if (!folder->existed) chmod(fresh.c_str(), kNewFolderMode & ~CurrentUmask());
    folder->fresh = fresh;
    // The slot is kept so that the registration can be dropped once the files are placed or
    // deleted.
    folder->signalSlot = RegisterTemporaryFolder(fresh);
    return true;
}

std::string CaptureFolderFile(const CaptureFolder& folder, const std::string& name) {
    return folder.fresh + "/" + name;
}

bool FinishCaptureFolder(CaptureFolder* folder, std::string* error) {
    // A folder made meanwhile under the name takes the files as one that existed.
    const bool placed = (!folder->existed && rename(folder->fresh.c_str(), folder->path.c_str()) == 0) ||
                        MoveFilesIn(folder, error);
    // On failure, whatever is still in the fresh folder is deleted and its registration is
    // dropped.
    if (!placed) {
        AbandonCaptureFolder(folder);
        return false;
    }
    std::string parent;
    std::string base;
    SplitPath(folder->path, &parent, &base);
    // The folder whose entries changed is synced: the target itself when files were moved into it,
    // or its parent when the rename created it.
    SyncFolder(folder->existed ? folder->path : parent);
    ForgetTemporaryName(folder->signalSlot);
    folder->signalSlot = -1;
    folder->fresh.clear();
    return true;
}

void AbandonCaptureFolder(CaptureFolder* folder) {
    // An empty `fresh` means the folder was already finished or abandoned, so a second call does
    // nothing.
    if (folder->fresh.empty()) return;
    for (const std::string& name : FreshNames(folder->fresh)) unlink((folder->fresh + "/" + name).c_str());
    rmdir(folder->fresh.c_str());
    ForgetTemporaryName(folder->signalSlot);
    folder->signalSlot = -1;
    folder->fresh.clear();
}
