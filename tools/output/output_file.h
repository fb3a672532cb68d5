// Where the tools put what they make. A regular file, or the regular file a
// symbolic link names, is replaced only once the new content is complete:
// the bytes go to an unnamed file in the same folder (O_TMPFILE), linked into
// place at the end with the old file's permission bits, so that nothing
// named is left behind whatever ends the process. Where the file system
// cannot make unnamed files, a short hidden name in the folder stands in; it
// is removed on the usual termination signals. Anything else (a character
// device, a FIFO, a stream the process was given: "-", "/dev/stdout",
// "/dev/fd/N") is written directly, in order, and never removed. A failure
// never removes or truncates what was there.
//
// What can block is written without blocking: a FIFO with no reader, or a
// reader that stops reading, is waited for only until the tool is
// interrupted (see interrupts.h), from whichever thread writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class OutputTemporary {
    Unnamed,  // falls back to Named where the folder's file system lacks it
    Named,
};

struct OutputFile {
    int descriptor = -1;
    bool ownsDescriptor = false;  // false for standard output
    // Written directly: nothing is replaced, and the bytes cannot be revisited.
    bool direct = false;
    std::string path;           // as given, for messages
    std::string targetPath;     // the file that is replaced (links followed)
    std::string temporaryPath;  // the named stand-in, empty otherwise
    int signalSlot = -1;        // where the stand-in is registered for removal on a signal
    int targetMode = -1;        // permission bits to give the new file; -1 for a new file
    std::vector<std::uint8_t> pending;  // written in large pieces
};

// False with a one-line message ("cannot write PATH: reason"); nothing is
// created or changed then.
bool OpenOutputFile(const std::string& path, OutputFile* output, std::string* error,
                    OutputTemporary temporary = OutputTemporary::Unnamed);
// The same for the file `name` inside `folder` (a frame of a sequence, say).
bool OpenOutputFileInFolder(const std::string& folder, const std::string& name, OutputFile* output,
                            std::string* error, OutputTemporary temporary = OutputTemporary::Unnamed);

bool WriteOutput(OutputFile* output, const void* bytes, std::size_t size, std::string* error);
// Writes over bytes already written; only for outputs that are not direct.
bool RewriteOutput(OutputFile* output, std::uint64_t offset, const void* bytes, std::size_t size,
                   std::string* error);
// Flushes the data to disk and puts the file in place; on failure the output
// is abandoned.
bool FinishOutputFile(OutputFile* output, std::string* error);
// Drops what was written (a direct output keeps what it received).
void AbandonOutputFile(OutputFile* output);

// Makes the folder's names (a file just put in place) last through a crash.
void SyncFolder(const std::string& folder);

// A whole file in one call.
bool WriteWholeOutputFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);
