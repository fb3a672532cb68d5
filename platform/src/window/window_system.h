// What the window, message, GL and display files of the platform share.
#pragma once

#include <windows.h>

#include <SDL.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Handles of our own windows start above every 32-bit value, so they never
// collide with X11 window ids (29 bits) or with a number from the command
// line.
constexpr std::uintptr_t kOwnWindowHandleBase = std::uintptr_t{1} << 32;

struct WindowRecord {
    HWND handle = nullptr;
    WNDPROC procedure = nullptr;
    std::string className;
    UINT classStyle = 0;
    HCURSOR classCursor = nullptr;
    DWORD style = 0;
    HWND parent = nullptr;
    SDL_Window* sdlWindow = nullptr;
    unsigned long foreignChild = 0;  // X11 child window made inside a foreign parent, 0 if none
    unsigned long foreignParent = 0; // X11 id of that parent
    // A pop-up over the whole virtual screen: the SDL window covers the
    // monitor while the program sees virtualWidth x virtualHeight pixels.
    // Children of foreign windows draw this way too, at their own size.
    bool coversVirtualScreen = false;
    LONG virtualWidth = 0;
    LONG virtualHeight = 0;
    bool followsParentSize = false;  // a foreign parent's new size becomes ours
    // The virtual screen is the largest picture of its shape that fits the
    // drawable, in the drawable's own pixels, and follows it as it changes.
    bool followsDrawable = false;
    std::thread::id ownerThread;
    int pixelFormat = 0;
    bool destroying = false;
};

// Starts SDL's video subsystem once; false when no display can be had.
bool EnsureVideo();
bool VideoIsX11();
// SDL events are pumped only on the thread that started video.
bool OnVideoThread();

WindowRecord* FindWindowRecord(HWND window);
// The thread that made the window; false when there is no such window. Safe
// from any thread.
bool OwnerThreadOf(HWND window, std::thread::id* thread);
WindowRecord* FindWindowForSdlId(Uint32 windowId);
// The window that takes input SDL did not address to one window: the newest
// visible top-level window.
WindowRecord* InputFallbackWindow();
std::vector<HWND> WindowsOfThisThread();
bool IsOwnWindowHandle(HWND window);
// Windows whose foreign X11 parent has gone away.
void DestroyWindowsWithForeignParent(unsigned long parent);

// Message queue internals.
void DropQueuedMessagesFor(HWND window);
int QueuedMessageCount();

// Translates pending SDL events into queued messages.
void PumpSdlEvents();

// Signals that ask for an orderly close.
void InstallShutdownSignals();
bool TakeShutdownRequest();

// The virtual screen that ChangeDisplaySettingsA sets up instead of a real
// mode switch; width 0 when none is active.
struct VirtualScreen {
    int width;
    int height;
    int bitsPerPixel;
};
VirtualScreen ActiveVirtualScreen();
bool DesktopBounds(SDL_Rect* bounds);

// A destroyed window whose surface the current GL context still draws to
// keeps that surface (hidden) until the context lets go of it; true when
// the GL side took it over.
bool KeepSurfaceForCurrentContext(SDL_Window* sdlWindow, unsigned long foreignChild);
void ReleaseRetiredSurface(SDL_Window* sdlWindow, unsigned long foreignChild);
