// Message boxes: SDL's on a real display, otherwise the caption and text on
// standard error, so that no run without a screen waits for a click.
#include "window/window_system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Set to "stderr" to print every box instead of showing it.
constexpr const char* kMessageBoxVariable = "SPARSE_SAVER_MESSAGE_BOX";

bool MustPrint() {
    const char* choice = std::getenv(kMessageBoxVariable);
    if (choice != nullptr && std::strcmp(choice, "stderr") == 0) {
        return true;
    }
    // SDL's box needs a display it can show a window on.
    return !EnsureVideo() || !VideoIsX11();
}

}  // namespace

int WINAPI MessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT type) {
    const char* shownCaption = caption != nullptr ? caption : "Error";
    const char* shownText = text != nullptr ? text : "";
    if (!MustPrint()) {
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        if ((type & 0xF0) == MB_ICONERROR) {
            flags = SDL_MESSAGEBOX_ERROR;
        } else if ((type & 0xF0) == MB_ICONWARNING) {
            flags = SDL_MESSAGEBOX_WARNING;
        }
        if (SDL_ShowSimpleMessageBox(flags, shownCaption, shownText, nullptr) == 0) {
            return IDOK;
        }
    }
    std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
    return IDOK;
}
