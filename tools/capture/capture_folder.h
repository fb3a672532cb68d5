// A folder the capture fills with files, changed only once the whole set is
// written: the files go to a fresh hidden folder of this run's own (inside
// the folder when it exists, beside it when it is still to be made, so that
// both sit on one file system), and are moved into place at the end. A
// failure or an interrupt removes the fresh folder and leaves the folder as
// it was, and so does a signal that ends the process (only SIGKILL leaves
// the fresh folder behind); files already there that the set does not name
// are kept.
#pragma once

#include <string>

struct CaptureFolder {
    std::string path;   // the folder asked for
    std::string fresh;  // where this run writes
    bool existed = false;
    int signalSlot = -1;  // where the fresh folder is registered for removal on a signal
};

// False with a one-line message when the folder cannot be made, is not one,
// or cannot be written into.
bool OpenCaptureFolder(const std::string& path, CaptureFolder* folder, std::string* error);
// Where this run writes the file `name`.
std::string CaptureFolderFile(const CaptureFolder& folder, const std::string& name);
// Puts the files in place; false with a one-line message (the folder then
// keeps what it had).
bool FinishCaptureFolder(CaptureFolder* folder, std::string* error);
void AbandonCaptureFolder(CaptureFolder* folder);
