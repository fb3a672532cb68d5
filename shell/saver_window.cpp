#include "saver_window.h"

#include "intro/intro.h"
#include "intro/viewport.h"
#include "picture_box.h"
#include "picture_resolution.h"
#include "platform/include/platform_services.h"
#include "settings.h"
#include "window_proc.h"

#include <GL/gl.h>

#include <cstdio>

HWND saverWindow = nullptr;

namespace {

constexpr const char* kClassName = "OpenGL";
constexpr const char* kProbeClassName = "OpenGL renderer probe";
constexpr const char* kWindowName = "SaverWindow";
constexpr WORD kIconGroup = 1;
constexpr int kSaverWidth = 640;    // pixels
constexpr int kSaverHeight = 480;   // pixels
constexpr int kSaverBitsPerPixel = 32;
constexpr WORD kDevModeSize = 148;  // bytes
constexpr UINT kTitleString = 1;
constexpr int kTitleLength = 256;   // characters

// Standard error is where a user, or XScreenSaver's log, learns why a saver
// asked to play the music is silent; one line, once per start.
void ReportSilentMusic(IntroMusic music) {
    if (music == IntroMusic::NoDevice) {
        std::fprintf(stderr, "sparse-saver: no audio device could be opened; running without sound\n");
    } else if (music == IntroMusic::NoSong) {
        std::fprintf(stderr, "sparse-saver: the song could not be loaded; running without sound\n");
    }
}

PIXELFORMATDESCRIPTOR PixelFormatRequest() {
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = 40;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 16;
    request.cAlphaBits = 1;
    request.cDepthBits = 16;
    request.iLayerType = PFD_MAIN_PLANE;
    return request;
}

bool RegisterSaverClass() {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = SaverWindowProc;
    windowClass.hInstance = moduleInstance;
    windowClass.hIcon = LoadIconA(moduleInstance, MAKEINTRESOURCEA(kIconGroup));
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass) != 0;
}

void KeepDesktopMode(HWND parent) {
    HDC dc = GetDC(parent);
    SavedDisplayMode.width = static_cast<DWORD>(GetDeviceCaps(dc, HORZRES));
    SavedDisplayMode.height = static_cast<DWORD>(GetDeviceCaps(dc, VERTRES));
    SavedDisplayMode.bitsPerPixel = static_cast<DWORD>(GetDeviceCaps(dc, BITSPIXEL));
    SavedDisplayMode.refreshRate = static_cast<DWORD>(GetDeviceCaps(dc, VREFRESH));
    ReleaseDC(parent, dc);
}

// True when the display now shows 640 x 480. A refusal is no reason to stop
// an unattended saver: the caller covers the screen at its current mode.
bool SwitchToSaverMode() {
    DEVMODEA mode = {};
    mode.dmSize = kDevModeSize;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = kSaverBitsPerPixel;
    mode.dmPelsWidth = kSaverWidth;
    mode.dmPelsHeight = kSaverHeight;
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Which renderer a context of ours gets, asked on a hidden window of its own
// before the display mode is chosen. A probe that fails counts as hardware.
bool ProbeSoftwareRenderer() {
    WNDCLASSA probeClass = {};
    probeClass.style = CS_OWNDC;
    probeClass.lpfnWndProc = ProbeWindowProc;
    probeClass.hInstance = moduleInstance;
    probeClass.lpszClassName = kProbeClassName;
    RegisterClassA(&probeClass);
    HWND probe = CreateWindowExA(0, kProbeClassName, kWindowName, WS_POPUP, 0, 0, kSaverWidth, kSaverHeight,
                                 nullptr, nullptr, moduleInstance, nullptr);
    bool software = false;
    if (probe != nullptr) {
        HDC dc = GetDC(probe);
        PIXELFORMATDESCRIPTOR request = PixelFormatRequest();
        const int format = ChoosePixelFormat(dc, &request);
        if (format != 0 && SetPixelFormat(dc, format, &request)) {
            if (HGLRC context = wglCreateContext(dc)) {
                if (wglMakeCurrent(dc, context)) {
                    software = CurrentRendererIsSoftware();
                    wglMakeCurrent(nullptr, nullptr);
                }
                wglDeleteContext(context);
            }
        }
        ReleaseDC(probe, dc);
        DestroyWindow(probe);
    }
    UnregisterClassA(kProbeClassName, moduleInstance);
    return software;
}

PictureChoice ChoosePictureHere() {
    const Resolution resolution = saverSettings != nullptr ? saverSettings->resolution : Resolution::Auto;
    // Original needs no renderer to decide; the probe costs a context.
    const bool software = resolution == Resolution::Original || ProbeSoftwareRenderer();
    return ChoosePicture(resolution, software);
}

// After a failed set-up the window and the running-saver flag go, so the
// desktop is never left covered; the entry then restores the display mode.
void TearDownWindow(HWND window, HDC dc) {
    ReleaseDC(window, dc);
    DestroyWindow(window);
    if (runMode == RunMode::Saver) {
        SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    }
    // The quit message posted by WM_DESTROY belongs to the loop that never ran.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) && message.message != WM_QUIT) {
    }
    saverWindow = nullptr;
}

// Native: the picture is drawn at the window's own resolution, 4:3 with
// black bars. Original: at 640 x 480, scaled into the window with its shape
// kept, unless the display itself was switched to 640 x 480. Where the
// platform cannot scale, the picture is drawn at the window's resolution and
// the shell letterboxes it; so it is too in a multisampled window, whose
// samples only the window's own buffer keeps. True when the shell letterboxes.
bool PlacePicture(HWND window, bool native, bool multisampled, bool displaySwitched) {
    if (multisampled) {
        return true;
    }
    if (native) {
        return !DrawWindowAtOwnResolution(window, kSaverWidth, kSaverHeight);
    }
    return !displaySwitched && !DrawWindowAtPictureSize(window, kSaverWidth, kSaverHeight);
}

// Before every frame: a window drawn at its own resolution follows its
// drawable's size.
void FollowPictureSize(bool letterboxHere) {
    int width = ViewportSize.width;
    int height = ViewportSize.height;
    CurrentPictureSize(saverWindow, &width, &height);
    if (letterboxHere) {
        LetterboxNextFrame(FitPictureBox(width, height, kSaverWidth, kSaverHeight));
    } else {
        ViewportSize = {width, height};
    }
}

void RunMessageLoop(bool letterboxHere) {
    MSG message;
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                return;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            FollowPictureSize(letterboxHere);
            IntroFrame();
            PresentFrame();
        }
    }
}

}  // namespace

void PresentFrame() {
    glFinish();
    glFlush();
    SwapBuffers(GetDC(saverWindow));
}

void RunSaverWindow(HWND parent, int showCommand) {
    if (!RegisterSaverClass()) {
        MessageBoxA(nullptr, "RegisterClass() failed:  Cannot register window class.", "Error", MB_OK);
        return;
    }
    KeepDesktopMode(parent);
    const PictureChoice picture = ChoosePictureHere();
    const bool native = picture.native;
    bool displaySwitched = false;

    int width = kSaverWidth;
    int height = kSaverHeight;
    DWORD style = WS_POPUP | WS_VISIBLE;
    HWND owner = nullptr;
    int x = 0;
    int y = 0;
    char title[kTitleLength] = {};
    const char* windowName = kWindowName;
    if (runMode == RunMode::Preview || runMode == RunMode::Embedded) {
        RECT rect = {0, 0, 0, 0};
        GetWindowRect(parent, &rect);
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
        style = WS_CHILD | WS_VISIBLE;
        owner = parent;
    } else if (runMode == RunMode::Saver) {
        // The whole monitor is covered in every case: at 640 x 480 when the
        // display switched, else at the desktop's own mode.
        displaySwitched = !native && SwitchToSaverMode();
        if (!displaySwitched && SavedDisplayMode.width > 0 && SavedDisplayMode.height > 0) {
            width = static_cast<int>(SavedDisplayMode.width);
            height = static_cast<int>(SavedDisplayMode.height);
        }
        ShowCursor(FALSE);
    } else if (runMode == RunMode::Window) {
        style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        x = CW_USEDEFAULT;
        y = CW_USEDEFAULT;
        if (LoadStringA(moduleInstance, kTitleString, title, kTitleLength) > 0) {
            windowName = title;
        }
    }

    // Only our own top-level windows: a child of another program's window
    // draws through a buffer of the platform's.
    const bool multisampled = picture.multisampled && owner == nullptr;
    if (multisampled) {
        RequestMultisampling(kPictureSamples);
    }
    saverWindow = CreateWindowExA(0, kClassName, windowName, style, x, y, width, height, owner, nullptr,
                                  moduleInstance, nullptr);
    RequestMultisampling(0);
    if (saverWindow == nullptr) {
        UnregisterClassA(kClassName, moduleInstance);
        return;
    }
    if (runMode == RunMode::Saver) {
        SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
    }
    const bool letterboxHere = PlacePicture(saverWindow, native, multisampled, displaySwitched);

    HDC dc = GetDC(saverWindow);
    PIXELFORMATDESCRIPTOR pixelFormat = PixelFormatRequest();
    int format = ChoosePixelFormat(dc, &pixelFormat);
    if (format == 0) {
        MessageBoxA(nullptr, "ChoosePixelFormat() failed:  Cannot find a suitable pixel format.", "Error", MB_OK);
        TearDownWindow(saverWindow, dc);
        UnregisterClassA(kClassName, moduleInstance);
        return;
    }
    if (!SetPixelFormat(dc, format, &pixelFormat)) {
        MessageBoxA(nullptr, "SetPixelFormat() failed:  Cannot set format specified.", "Error", MB_OK);
        TearDownWindow(saverWindow, dc);
        UnregisterClassA(kClassName, moduleInstance);
        return;
    }
    DescribePixelFormat(dc, format, sizeof(pixelFormat), &pixelFormat);

    HGLRC context = wglCreateContext(dc);
    wglMakeCurrent(dc, context);

    FollowPictureSize(letterboxHere);
    introHost = {saverWindow, saverSettings != nullptr && saverSettings->sound != 0, PresentFrame};
    IntroStartup();
    ReportSilentMusic(introMusic);
    ShowWindow(saverWindow, showCommand);

    RunMessageLoop(letterboxHere);

    IntroShutdown();
    wglMakeCurrent(nullptr, nullptr);
    ReleaseDC(saverWindow, dc);
    wglDeleteContext(context);
    saverWindow = nullptr;
    introHost = {};
    ViewportOrigin = {0, 0};
    if (runMode == RunMode::Saver) {
        SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    }
    UnregisterClassA(kClassName, moduleInstance);
}
