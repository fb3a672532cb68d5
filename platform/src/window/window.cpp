// Window classes and windows over SDL: creation with WM_CREATE, destruction
// with WM_DESTROY, default processing, and where windows are on the screen.
#include "window/foreign_window.h"
#include "platform_services.h"
#include "gdi/icon_resources.h"
#include "window/monitor_covers.h"
#include "window/window_system.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

// A registered class: the name is looked up ignoring case, and its procedure, style and cursor are
// copied into every window made from it.
struct WindowClass {
    std::string name;
    UINT style;
    WNDPROC procedure;
    HINSTANCE instance;
    HCURSOR cursor;
    HICON icon;
};

// Not covered by tableMutex. Pointers from FindClass last only until the next RegisterClassA or
// UnregisterClassA changes the vector.
std::vector<WindowClass> windowClasses;
// Keyed by handle value. Handles only grow, so iteration follows creation order, and rbegin is the
// newest window.
std::map<std::uintptr_t, std::unique_ptr<WindowRecord>> windows;
// Handle numbers are never reused, even after destruction.
std::uintptr_t nextWindowNumber = 1;
int multisamplesAsked = 0;  // samples per pixel for the windows made from now on; 0 or 1 for none
// Windows, their order of creation and the table itself are touched by the
// thread that made them; PostMessageA from other threads only looks up.
std::recursive_mutex tableMutex;

// Said once: without it, a saver started where there is no display would end
// without a word, since a window that cannot be made is no error to report.
void SayNoDisplay() {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "%s: no display to draw on\n", program_invocation_short_name);
}

// Names that are atoms (IS_INTRESOURCE) are never found, so classes can be named only by string.
WindowClass* FindClass(LPCSTR name) {
    if (name == nullptr || IS_INTRESOURCE(name)) {
        return nullptr;
    }
    for (WindowClass& windowClass : windowClasses) {
        if (strcasecmp(windowClass.name.c_str(), name) == 0) {
            return &windowClass;
        }
    }
    return nullptr;
}

std::uintptr_t HandleValue(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

// Values below kOwnWindowHandleBase are taken as X11 window ids of other programs; ours are at or
// above it.
bool IsX11Candidate(HWND window) {
    std::uintptr_t value = HandleValue(window);
    return value != 0 && value < kOwnWindowHandleBase;
}

X11Window X11IdOfSdlWindow(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlWindow == nullptr || !SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    return info.info.x11.window;
}

// The SDL window is destroyed before the X11 child it was made from.
void ReleaseSdlWindow(SDL_Window* sdlWindow, X11Window foreignChild) {
    if (sdlWindow != nullptr) {
        SDL_DestroyWindow(sdlWindow);
    }
    if (foreignChild != 0) {
        DestroyForeignChild(foreignChild);
    }
}

// A child window lives inside an X11 window: the parent from the command line,
// or one of our own windows when SDL runs on X11.
bool MakeChildSurface(WindowRecord& record, HWND parent, int x, int y, int width, int height) {
    X11Window parentId = 0;
    // Our own parent gives its SDL window's X11 id. Any other small handle is used as an X11 id as
    // it is.
    if (WindowRecord* ownParent = FindWindowRecord(parent)) {
        parentId = X11IdOfSdlWindow(ownParent->sdlWindow);
    } else if (IsX11Candidate(parent)) {
        parentId = HandleValue(parent);
    }
    if (parentId == 0 || !VideoIsX11()) {
        return false;
    }
    X11Window child = CreateForeignChild(parentId, x, y, width, height);
    if (child == 0) {
        return false;
    }
    // Set again in case something has changed it since EnsureVideo.
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    record.sdlWindow = SDL_CreateWindowFrom(reinterpret_cast<const void*>(child));
    if (record.sdlWindow == nullptr) {
        DestroyForeignChild(child);
        return false;
    }
    record.foreignChild = child;
    record.foreignParent = parentId;
    // Only for another program's parent: the picture keeps the size given here.
    if (FindWindowRecord(parent) == nullptr) {
        // Another program's window can vanish under us: drawn into a
        // framebuffer of its own, the window is touched only while held.
        record.coversVirtualScreen = true;
        record.virtualWidth = width;
        record.virtualHeight = height;
    }
    return true;
}

bool MakeTopLevelSurface(WindowRecord& record, const char* title, int x, int y, int width, int height) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (record.style & WS_POPUP) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    if (record.style & WS_THICKFRAME) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    VirtualScreen screen = ActiveVirtualScreen();
    SDL_Rect desktop;
    // The pop-up must reach from (0, 0) or beyond to at least the program's virtual screen size:
    // with an 800x600 screen, a pop-up at (0, 0) of 800x600 qualifies, one of 799x600 does not.
    bool coversScreen = (record.style & WS_POPUP) && screen.width > 0 && x <= 0 && y <= 0 &&
                        x + width >= screen.width && y + height >= screen.height;
    // A visible pop-up as large as the monitor is full screen at the desktop's
    // own mode, as on Windows.
    bool coversMonitor = (record.style & WS_POPUP) && (record.style & WS_VISIBLE) && screen.width == 0 &&
                         x <= 0 && y <= 0 && DesktopBounds(&desktop) && x + width >= desktop.w &&
                         y + height >= desktop.h;
    if ((coversScreen || coversMonitor) && DesktopBounds(&desktop)) {
        // The program's whole virtual screen: the window covers the monitor and
        // SwapBuffers scales the picture into it.
        record.coversVirtualScreen = true;
        // The picture keeps the program's size (800x600 in the example above), while the SDL
        // window takes the monitor's whole rectangle.
        record.virtualWidth = coversScreen ? screen.width : desktop.w;
        record.virtualHeight = coversScreen ? screen.height : desktop.h;
        x = desktop.x;
        y = desktop.y;
        width = desktop.w;
        height = desktop.h;
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else {
        x = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
        y = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
        // CW_USEDEFAULT or a size of zero or less gives 640x480.
        width = width == CW_USEDEFAULT || width <= 0 ? 640 : width;
        height = height == CW_USEDEFAULT || height <= 0 ? 480 : height;
    }
    // These are minimums, as the saver's pixel format asks: five bits per colour, a 16-bit depth
    // buffer and double buffering.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A scaled virtual screen is blitted into the window, which a
    // multisampled window does not take.
    const bool multisampled = multisamplesAsked > 1 && !record.coversVirtualScreen;
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisampled ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisampled ? multisamplesAsked : 0);
    record.sdlWindow = SDL_CreateWindow(title != nullptr ? title : "", x, y, width, height, flags);
    // One retry, only when multisampling was asked for.
    if (record.sdlWindow == nullptr && multisampled) {
        // No such format here: without multisampling, then.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        record.sdlWindow = SDL_CreateWindow(title != nullptr ? title : "", x, y, width, height, flags);
    }
    return record.sdlWindow != nullptr;
}

// The class's icon, for the window manager's title bar and task list.
void ShowClassIcon(SDL_Window* sdlWindow, HICON icon) {
    // The surface borrows the image's pixels with a pitch of four bytes per pixel, and it is freed
    // right after it is set.
    const RgbaImage* image = LargestIconImage(icon);
    if (sdlWindow == nullptr || image == nullptr) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<BYTE*>(image->pixels.data()), image->width, image->height, 32, image->width * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(sdlWindow, surface);
    SDL_FreeSurface(surface);
}

// Child windows are only shown; raising and focus apply to top-level ones.
void ShowNewWindow(WindowRecord& record) {
    SDL_ShowWindow(record.sdlWindow);
    if (record.foreignChild == 0) {
        // A new top-level window becomes the active one, as on the desktop it
        // was written for; input then reaches it without a click. Where a
        // window manager runs, it alone hands out the focus: asked through
        // the raise, it gives it; taken behind its back, some managers (those
        // of Wayland compositors for X programs) take it straight back, which
        // would read as the user switching away.
        SDL_RaiseWindow(record.sdlWindow);
        if (!VideoIsX11() || !X11WindowManagerRuns()) {
            SDL_SetWindowInputFocus(record.sdlWindow);
        }
    }
}

}  // namespace

// The pointer outlives the lock and stays valid until DestroyWindow erases the record.
WindowRecord* FindWindowRecord(HWND window) {
    std::lock_guard lock(tableMutex);
    auto found = windows.find(HandleValue(window));
    return found == windows.end() ? nullptr : found->second.get();
}

// The thread id is copied under the lock, so other threads can read it while the owner changes the
// table.
bool OwnerThreadOf(HWND window, std::thread::id* thread) {
    std::lock_guard lock(tableMutex);
    auto found = windows.find(HandleValue(window));
    if (found == windows.end()) {
        return false;
    }
    *thread = found->second->ownerThread;
    return true;
}

// A linear search by SDL id; id 0 never matches.
WindowRecord* FindWindowForSdlId(Uint32 windowId) {
    if (windowId == 0) {
        return nullptr;
    }
    std::lock_guard lock(tableMutex);
    for (auto& [value, record] : windows) {
        if (record->sdlWindow != nullptr && SDL_GetWindowID(record->sdlWindow) == windowId) {
            return record.get();
        }
    }
    return nullptr;
}

// The newest top-level window that SDL reports as shown; children and hidden windows are skipped.
WindowRecord* InputFallbackWindow() {
    std::lock_guard lock(tableMutex);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        WindowRecord* record = it->second.get();
        if (!(record->style & WS_CHILD) && record->sdlWindow != nullptr &&
            (SDL_GetWindowFlags(record->sdlWindow) & SDL_WINDOW_SHOWN)) {
            return record;
        }
    }
    return nullptr;
}

std::vector<HWND> WindowsOfThisThread() {
    std::lock_guard lock(tableMutex);
    std::vector<HWND> result;
    for (auto& [value, record] : windows) {
        if (record->ownerThread == std::this_thread::get_id()) {
            result.push_back(record->handle);
        }
    }
    return result;
}

bool IsOwnWindowHandle(HWND window) { return HandleValue(window) >= kOwnWindowHandleBase; }

// Handles are gathered under the lock and destroyed after it, because DestroyWindow erases from
// the table and would break this loop.
void DestroyWindowsWithForeignParent(unsigned long parent) {
    std::vector<HWND> doomed;
    {
        std::lock_guard lock(tableMutex);
        for (auto& [value, record] : windows) {
            if (record->foreignParent == parent) {
                doomed.push_back(record->handle);
            }
        }
    }
    for (HWND window : doomed) {
        DestroyWindow(window);
    }
}

// A missing procedure, a missing, atom or empty name, or a name already registered in any case
// fails with 0. Atoms run from 0xC000 by count, so the second class gives 0xC001.
ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
        IS_INTRESOURCE(windowClass->lpszClassName) || windowClass->lpszClassName[0] == '\0' ||
        FindClass(windowClass->lpszClassName) != nullptr) {
        return 0;
    }
    windowClasses.push_back({windowClass->lpszClassName, windowClass->style, windowClass->lpfnWndProc,
                             windowClass->hInstance, windowClass->hCursor, windowClass->hIcon});
    // Atoms of registered classes start at 0xC000.
    return static_cast<ATOM>(0xC000 + windowClasses.size() - 1);
}

// Fails while any window of the class exists.
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE /*instance*/) {
    WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr) {
        return FALSE;
    }
    {
        std::lock_guard lock(tableMutex);
        for (auto& [value, record] : windows) {
            if (record->className == windowClass->name) {
                return FALSE;
            }
        }
    }
    windowClasses.erase(windowClasses.begin() + (windowClass - windowClasses.data()));
    return TRUE;
}

// A window is made in this order: the surface, then the class icon, then a handle and table entry,
// then covers for a full-screen saver, then WM_NCCREATE and WM_CREATE, and finally showing it if
// WS_VISIBLE is set.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
    WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr) {
        return nullptr;
    }
    if (!EnsureVideo()) {
        SayNoDisplay();
        return nullptr;
    }
    auto record = std::make_unique<WindowRecord>();
    record->procedure = windowClass->procedure;
    record->className = windowClass->name;
    record->classStyle = windowClass->style;
    record->classCursor = windowClass->cursor;
    record->style = style;
    record->parent = parent;
    record->ownerThread = std::this_thread::get_id();
    bool made = (style & WS_CHILD) ? MakeChildSurface(*record, parent, x, y, width, height)
                                   : MakeTopLevelSurface(*record, windowName, x, y, width, height);
    // Nothing has entered the table yet, so the record is just freed.
    if (!made) {
        return nullptr;
    }
    if (!(style & WS_CHILD)) ShowClassIcon(record->sdlWindow, windowClass->icon);
    HWND handle;
    {
        std::lock_guard lock(tableMutex);
        // The first window gets kOwnWindowHandleBase + 1.
        handle = reinterpret_cast<HWND>(kOwnWindowHandleBase + nextWindowNumber++);
        record->handle = handle;
        windows.emplace(HandleValue(handle), std::move(record));
    }
    // The covers are up before WM_CREATE, so the procedure already sees the saver on the primary
    // monitor.
    if (WindowRecord* made = FindWindowRecord(handle); made->coversVirtualScreen && !(style & WS_CHILD)) {
        CoverOtherMonitors(handle, made->sdlWindow);
    }
    CREATESTRUCTA creation = {parameter, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                              windowName, className, exStyle};
    LPARAM creationParameter = reinterpret_cast<LPARAM>(&creation);
    // WM_NCCREATE returning FALSE or WM_CREATE returning -1 destroys the window, so the procedure
    // still gets WM_DESTROY.
    if (SendMessageA(handle, WM_NCCREATE, 0, creationParameter) == FALSE ||
        SendMessageA(handle, WM_CREATE, 0, creationParameter) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // Looked up again because the procedure may have called DestroyWindow during creation.
    WindowRecord* created = FindWindowRecord(handle);
    if (created == nullptr) {
        return nullptr;  // destroyed while it was being created
    }
    if (style & WS_VISIBLE) {
        ShowNewWindow(*created);
    }
    return handle;
}

// Destruction goes: hide, drop covers, WM_DESTROY, children depth-first, WM_NCDESTROY, leave the
// table, drop queued messages, and release the surface. The `destroying` flag makes calls that
// reach this window again during that sequence return FALSE.
BOOL WINAPI DestroyWindow(HWND window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->destroying) {
        return FALSE;
    }
    record->destroying = true;
    if (record->sdlWindow != nullptr) {
        SDL_HideWindow(record->sdlWindow);
    }
    RemoveMonitorCovers(window);
    SendMessageA(window, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard lock(tableMutex);
        for (auto& [value, child] : windows) {
            if (child->parent == window) {
                children.push_back(child->handle);
            }
        }
    }
    for (HWND child : children) {
        DestroyWindow(child);
    }
    SendMessageA(window, WM_NCDESTROY, 0, 0);
    std::unique_ptr<WindowRecord> owned;
    {
        std::lock_guard lock(tableMutex);
        auto found = windows.find(HandleValue(window));
        // The record is known to be present: it was found at the start, and the flag kept nested
        // calls from erasing it.
        owned = std::move(found->second);
        windows.erase(found);
    }
    DropQueuedMessagesFor(window);
    // When this returns true, the SDL window and X11 child are not released here.
    if (KeepSurfaceForCurrentContext(owned->sdlWindow, owned->foreignChild)) {
        return TRUE;
    }
    ReleaseSdlWindow(owned->sdlWindow, owned->foreignChild);
    return TRUE;
}

void ReleaseRetiredSurface(SDL_Window* sdlWindow, unsigned long foreignChild) {
    ReleaseSdlWindow(sdlWindow, foreignChild);
}

// Returns whether the window was visible before the call. Every command not listed, SW_SHOWNORMAL
// among them, just shows it.
BOOL WINAPI ShowWindow(HWND window, int command) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->sdlWindow == nullptr) {
        return FALSE;
    }
    BOOL wasVisible = (SDL_GetWindowFlags(record->sdlWindow) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    switch (command) {
        case SW_HIDE:
            SDL_HideWindow(record->sdlWindow);
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            SDL_MinimizeWindow(record->sdlWindow);
            break;
        case SW_SHOWMAXIMIZED:
            SDL_MaximizeWindow(record->sdlWindow);
            break;
        default:
            SDL_ShowWindow(record->sdlWindow);
            break;
    }
    return wasVisible;
}

// Another program's window counts as long as X11WindowRect can still read its rectangle.
BOOL WINAPI IsWindow(HWND window) {
    if (FindWindowRecord(window) != nullptr) {
        return TRUE;
    }
    RECT unused;
    return IsX11Candidate(window) && X11WindowRect(HandleValue(window), &unused) ? TRUE : FALSE;
}

// Only these messages get default handling; every other one returns 0.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of wParam are ignored, as in Win32.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                SendMessageA(window, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_NCCREATE:
        case WM_NCACTIVATE:
            return TRUE;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                WindowRecord* record = FindWindowRecord(window);
                if (record != nullptr && record->classCursor != nullptr) {
                    SetCursor(record->classCursor);
                    return TRUE;
                }
            }
            return FALSE;
        default:
            return 0;
    }
}

// Answered from the first source that fits: another program's window, the X11 child we made, the
// picture size at (0, 0) for a scaled window, or else SDL's position and size.
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    if (rect == nullptr) {
        return FALSE;
    }
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) {
        return IsX11Candidate(window) && X11WindowRect(HandleValue(window), rect) ? TRUE : FALSE;
    }
    if (record->foreignChild != 0) {
        return X11WindowRect(record->foreignChild, rect) ? TRUE : FALSE;
    }
    if (record->coversVirtualScreen) {
        *rect = {0, 0, record->virtualWidth, record->virtualHeight};
        return TRUE;
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(record->sdlWindow, &x, &y);
    SDL_GetWindowSize(record->sdlWindow, &width, &height);
    *rect = {x, y, x + width, y + height};
    return TRUE;
}

// Width and height of the window rectangle, with origin (0, 0); no frame is subtracted.
BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    RECT windowRect;
    if (rect == nullptr || !GetWindowRect(window, &windowRect)) {
        return FALSE;
    }
    *rect = {0, 0, windowRect.right - windowRect.left, windowRect.bottom - windowRect.top};
    return TRUE;
}

HWND WINAPI GetDesktopWindow() {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(X11RootWindow()));
}

// From now on the picture is width x height. Only children of another program's window also follow
// their parent's resizes.
bool DrawWindowAtPictureSize(HWND window, int width, int height) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->sdlWindow == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    record->coversVirtualScreen = true;
    record->virtualWidth = width;
    record->virtualHeight = height;
    record->followsParentSize = record->foreignChild != 0;
    return true;
}

void RequestMultisampling(int samples) { multisamplesAsked = samples; }

bool DrawWindowAtOwnResolution(HWND window, int shapeWidth, int shapeHeight) {
    if (!DrawWindowAtPictureSize(window, shapeWidth, shapeHeight)) {
        return false;
    }
    FindWindowRecord(window)->followsDrawable = true;
    return true;
}

// A window without a set picture size reports its client size; a failed GetClientRect leaves the
// outputs untouched.
bool CurrentPictureSize(HWND window, int* width, int* height) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->coversVirtualScreen) {
        RECT client = {0, 0, 0, 0};
        if (!GetClientRect(window, &client)) return false;
        *width = client.right - client.left;
        *height = client.bottom - client.top;
        return true;
    }
    *width = record->virtualWidth;
    *height = record->virtualHeight;
    return true;
}

bool ToggleWindowFullScreen(HWND window) {
    WindowRecord* record = FindWindowRecord(window);
    // Children of foreign parents cannot go full screen.
    if (record == nullptr || record->sdlWindow == nullptr || record->foreignChild != 0) {
        return false;
    }
    bool full = (SDL_GetWindowFlags(record->sdlWindow) & SDL_WINDOW_FULLSCREEN) != 0;
    return SDL_SetWindowFullscreen(record->sdlWindow, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

// Resizes are handled oldest first. Windows are gathered under the lock and resized outside it,
// and sizes of zero or less are skipped. Only the SDL window is resized; the picture size stays as
// it was.
void FollowResizedForeignParents() {
    for (const ForeignSize& size : TakeResizedForeignParents()) {
        std::vector<SDL_Window*> followers;
        {
            std::lock_guard lock(tableMutex);
            for (auto& [value, record] : windows) {
                if (record->foreignParent == size.parent && record->followsParentSize && !record->destroying) {
                    followers.push_back(record->sdlWindow);
                }
            }
        }
        for (SDL_Window* follower : followers) {
            if (size.width > 0 && size.height > 0) {
                SDL_SetWindowSize(follower, size.width, size.height);
            }
        }
    }
}

// Our own window that has keyboard focus, or else X11's active window id used as a handle.
HWND WINAPI GetForegroundWindow() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_Window* focused = SDL_GetKeyboardFocus()) {
            if (WindowRecord* record = FindWindowForSdlId(SDL_GetWindowID(focused))) {
                return record->handle;
            }
        }
    }
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(X11ActiveWindow()));
}
