#include "tools/render/capture_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tools/render/command_outcome.h"

namespace {

constexpr const char* kCaptureProgram = "sparse-capture";

// The folder of the running executable, links resolved, with its slash; empty
// when the kernel does not say.
std::string ExecutableFolder() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || std::size_t(length) >= path.size()) return {};
    path.resize(std::size_t(length));
    return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

int RunCaptureProgram(char** argv) {
    const std::string folder = ExecutableFolder();
    if (folder.empty()) return Fail("cannot find the folder of this program to start sparse-capture");
    const std::string program = folder + kCaptureProgram;
    execv(program.c_str(), argv);
    return Fail("cannot start " + program + ": " + std::strerror(errno));
}
