#include "tools/capture/capture_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool OpenCaptureFolder(const std::string& path, CaptureFolder* folder, std::string* error) {
    *folder = CaptureFolder{path, false, {}};
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return true;
        *error = "cannot write into " + path + ": " + std::strerror(ENOTDIR);
        return false;
    }
    if (mkdir(path.c_str(), 0777) != 0) {
        *error = "cannot make the folder " + path + ": " + std::strerror(errno);
        return false;
    }
    folder->made = true;
    return true;
}

std::string CaptureFolderFile(const CaptureFolder& folder, const std::string& name) {
    return folder.path + "/" + name;
}

void AbandonCaptureFolder(CaptureFolder* folder) {
    for (const std::string& file : folder->written) std::remove(file.c_str());
    folder->written.clear();
    if (folder->made) rmdir(folder->path.c_str());
    folder->made = false;
}
