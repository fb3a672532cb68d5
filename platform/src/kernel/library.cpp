// LoadLibraryA, GetProcAddress, FreeLibrary and GetModuleHandleA over dlopen.
//
// Finding a module: a name with a slash is opened as that path. A bare name
// such as "PASSWORD.CPL" or "MPR.DLL" is looked for, spelled exactly as given,
// in each folder of the colon-separated SPARSE_SAVER_MODULE_PATH (empty entries
// ignored), and then handed to dlopen's own search (LD_LIBRARY_PATH, the
// system library folders). A Linux desktop has no such modules, so the saver's
// optional password services are simply absent there.
#include <windows.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;
constexpr const char* kModulePathVariable = "SPARSE_SAVER_MODULE_PATH";

HMODULE AsModule(void* library) { return static_cast<HMODULE>(library); }

// dlopen on the first folder of the module path that holds the file.
void* OpenFromModulePath(std::string_view name, int flags) {
    const char* path = std::getenv(kModulePathVariable);
    if (path == nullptr) {
        return nullptr;
    }
    std::string_view folders(path);
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty()) {
            continue;
        }
        std::string candidate(folder);
        candidate += '/';
        candidate += name;
        if (access(candidate.c_str(), F_OK) == 0) {
            return dlopen(candidate.c_str(), flags);
        }
    }
    return nullptr;
}

void* OpenModule(LPCSTR fileName, int flags) {
    const std::string_view name(fileName);
    if (name.find('/') == std::string_view::npos) {
        if (void* library = OpenFromModulePath(name, flags)) {
            return library;
        }
    }
    return dlopen(fileName, flags);
}

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
    if (fileName == nullptr || fileName[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* library = OpenModule(fileName, kOpenFlags);
    if (library == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    return AsModule(library);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
    // Lookups by ordinal have no meaning for these modules.
    if (module == nullptr || procName == nullptr || IS_INTRESOURCE(procName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* symbol = dlsym(module, procName);
    if (symbol == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    if (module == nullptr || dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// The program's own handle is dlopen's handle for the main program, so
// GetProcAddress works on it as on any module. A named module is found only
// when it is already loaded, and its use count is left as it was.
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName == nullptr) {
        static void* const program = dlopen(nullptr, RTLD_NOW);
        return AsModule(program);
    }
    void* library = OpenModule(moduleName, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    dlclose(library);
    return AsModule(library);
}
