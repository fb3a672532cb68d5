// GetEnvironmentVariableA over the process environment.
#include <windows.h>

#include <cstdlib>
#include <cstring>

DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    const char* value = name != nullptr ? std::getenv(name) : nullptr;
    if (value == nullptr) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const std::size_t length = std::strlen(value);
    // The size counts the terminator, so a value of length 5 needs a size of 6; a smaller size
    // returns 6 and copies nothing.
    if (buffer == nullptr || length >= size) {
        return static_cast<DWORD>(length + 1);  // the size needed, terminator included
    }
    std::memcpy(buffer, value, length + 1);
    // On success the count leaves out the terminator.
    return static_cast<DWORD>(length);
}
