/*
 * Checks and changes the screen-saver password through functions looked up at run time in system
 * libraries, loading each library for one call and freeing it right after. On NT-family systems,
 * or when the library or its export is missing, verification lets the saver close.
 */
#include "password.h"

namespace {

// Exported by the system's password modules.
using VerifyScreenSavePwdFunction = BOOL(WINAPI*)(HWND window);
using PwdChangePasswordFunction = DWORD(WINAPI*)(LPCSTR provider, HWND parent, DWORD reserved1, DWORD reserved2);

// Through void(*)(), the one function type every other converts to without complaint.
template <typename Function>
Function AsFunction(FARPROC procedure) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(procedure));
}

}  // namespace

bool VerifySaverPassword(HWND window) {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        return true;  // the system guards the saver itself
    }
    HMODULE module = LoadLibraryA("PASSWORD.CPL");
    if (module == nullptr) {
        return true;
    }
    auto verify = AsFunction<VerifyScreenSavePwdFunction>(GetProcAddress(module, "VerifyScreenSavePwd"));
    if (verify == nullptr) {
        FreeLibrary(module);
        return true;
    }
    // The call must come before FreeLibrary, because verify points into the loaded module.
    const bool verified = verify(window) != FALSE;
    FreeLibrary(module);
    return verified;
}

void ChangeSaverPassword(HWND parent) {
    HMODULE module = LoadLibraryA("MPR.DLL");
    if (module == nullptr) {
        return;
    }
    // A missing export leaves the password untouched without notice, and the module is still
    // freed.
    auto change = AsFunction<PwdChangePasswordFunction>(GetProcAddress(module, "PwdChangePasswordA"));
    if (change != nullptr) {
        change("SCRSAVE", parent, 0, 0);
    }
    FreeLibrary(module);
}
