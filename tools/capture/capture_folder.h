// A folder the capture writes files into: made when missing, and on failure
// emptied of what this run wrote (and removed again if this run made it).
#pragma once

#include <string>
#include <vector>

struct CaptureFolder {
    std::string path;
    bool made;
    std::vector<std::string> written;  // paths of the files this run put there
};

// False with a one-line message when the folder cannot be made or is not one.
bool OpenCaptureFolder(const std::string& path, CaptureFolder* folder, std::string* error);
std::string CaptureFolderFile(const CaptureFolder& folder, const std::string& name);
void AbandonCaptureFolder(CaptureFolder* folder);
