// Stand-ins for the system's screen-saver password modules, built as
// PASSWORD.CPL (VerifyScreenSavePwd) and MPR.DLL (PwdChangePasswordA).
//
// A test uses them like this (fake_password_control.h does it for you):
//   setenv("SPARSE_SAVER_MODULE_PATH", FAKE_PASSWORD_DIR, 1);   // where LoadLibraryA finds them
//   setenv("FAKE_PASSWORD_ANSWER", "accept", 1);  // "accept": the password is right; anything else
//                                                 // or unset: it is refused
//   setenv("FAKE_PASSWORD_LOG", "/tmp/.../calls.log", 1);  // optional: one line per call
// The log lines are "VerifyScreenSavePwd <window>" and
// "PwdChangePasswordA <provider> <window> <reserved1> <reserved2>", with
// window handles as unsigned decimal numbers. FAKE_PASSWORD_EMPTY_DIR holds
// modules of the same names that export neither function.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef FAKE_PASSWORD_WITHOUT_FUNCTIONS

namespace {

void LogCall(const char* line) {
    const char* path = std::getenv("FAKE_PASSWORD_LOG");
    if (path == nullptr || path[0] == '\0') {
        return;
    }
    if (FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s\n", line);
        std::fclose(log);
    }
}

std::uintptr_t HandleNumber(void* window) { return reinterpret_cast<std::uintptr_t>(window); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int VerifyScreenSavePwd(void* window) {
    char line[96];
    std::snprintf(line, sizeof line, "VerifyScreenSavePwd %" PRIuPTR, HandleNumber(window));
    LogCall(line);
    const char* answer = std::getenv("FAKE_PASSWORD_ANSWER");
    return answer != nullptr && std::strcmp(answer, "accept") == 0 ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) std::uint32_t PwdChangePasswordA(const char* provider, void* window,
                                                                                  std::uint32_t reserved1,
                                                                                  std::uint32_t reserved2) {
    char line[192];
    std::snprintf(line, sizeof line, "PwdChangePasswordA %s %" PRIuPTR " %" PRIu32 " %" PRIu32,
                  provider != nullptr ? provider : "(null)", HandleNumber(window), reserved1, reserved2);
    LogCall(line);
    return 0;
}

#else

// Something to export, so the module loads but offers neither service.
extern "C" __attribute__((visibility("default"))) int FakePasswordModuleWithoutFunctions() { return 0; }

#endif
