// Device contexts, pixel formats and OpenGL contexts over SDL. A window on the
// virtual screen draws into a framebuffer object of the virtual size, bound
// as the program's framebuffer; SwapBuffers scales it onto the monitor with
// its shape kept and black bars around it.
#include "gl/frame_pacing.h"
#include "gl/letterbox.h"
#include "gl/surface_hold.h"
#include "window/window_system.h"
#include "window_testing.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A DC is its window's handle with this bit set; the screen's DC is the bit alone.
constexpr std::uintptr_t kDcTag = std::uintptr_t{1} << 48;
// Each window DC offers exactly one pixel format, number 1. SetPixelFormat rejects any other
// number, and so does DescribePixelFormat when asked to fill a descriptor.
constexpr int kOnlyPixelFormat = 1;

struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
};

// One record is made per wglCreateContext. Its address is the HGLRC handed out, and the unique_ptr
// in contexts owns it until wglDeleteContext.
struct GlContextRecord {
    SDL_GLContext context = nullptr;
    HWND window = nullptr;           // the window it was last made current on
    SDL_Window* sdlWindow = nullptr;
    FramebufferCalls calls;
    GLuint framebuffer = 0;  // the virtual screen, 0 when drawing straight to the window
    GLuint colour = 0;
    GLuint depth = 0;
    int virtualWidth = 0;
    int virtualHeight = 0;
    int shapeWidth = 0;  // the picture's shape when it follows the drawable, else 0
    int shapeHeight = 0;
};

// A surface handed over by KeepSurfaceForCurrentContext while the current context may still draw
// to it. It is passed to ReleaseRetiredSurface once no context is current.
struct RetiredSurface {
    SDL_Window* sdlWindow;
    unsigned long foreignChild;
};

std::vector<std::unique_ptr<GlContextRecord>> contexts;
// wglMakeCurrent sets currentContext and currentDc together, and it clears both when given a null
// context.
GlContextRecord* currentContext = nullptr;
HDC currentDc = nullptr;
std::vector<RetiredSurface> retiredSurfaces;
// While on, SwapBuffers logs the queued message count at each swap for the testing accessors.
bool recordingSwaps = false;
std::vector<int> queuedMessagesAtSwaps;

GlContextRecord* FindContext(HGLRC handle) {
    for (auto& record : contexts) {
        // Handles are matched by address, so an unknown or deleted handle yields null.
        if (reinterpret_cast<HGLRC>(record.get()) == handle) {
            return record.get();
        }
    }
    return nullptr;
}

WindowRecord* WindowOfDc(HDC dc) {
    std::uintptr_t value = reinterpret_cast<std::uintptr_t>(dc);
    // Values without the tag bit, null included, are refused before any window lookup.
    if ((value & kDcTag) == 0) {
        return nullptr;
    }
    return FindWindowRecord(reinterpret_cast<HWND>(value & ~kDcTag));
}

// Its two callers run it only when no context is current, so no current context draws to these
// surfaces.
void ReleaseRetiredSurfaces() {
    for (const RetiredSurface& surface : retiredSurfaces) {
        ReleaseRetiredSurface(surface.sdlWindow, surface.foreignChild);
    }
    retiredSurfaces.clear();
}

template <typename Call>
bool Load(Call* call, const char* name) {
    *call = reinterpret_cast<Call>(SDL_GL_GetProcAddress(name));
    return *call != nullptr;
}

bool LoadFramebufferCalls(FramebufferCalls* calls) {
    // This stops at the first missing entry point. Calls loaded before it stay set, but a false
    // result makes the caller treat the whole set as unusable.
    return Load(&calls->genFramebuffers, "glGenFramebuffers") &&
           Load(&calls->deleteFramebuffers, "glDeleteFramebuffers") &&
           Load(&calls->bindFramebuffer, "glBindFramebuffer") &&
           Load(&calls->genRenderbuffers, "glGenRenderbuffers") &&
           Load(&calls->deleteRenderbuffers, "glDeleteRenderbuffers") &&
           Load(&calls->bindRenderbuffer, "glBindRenderbuffer") &&
           Load(&calls->renderbufferStorage, "glRenderbufferStorage") &&
           Load(&calls->framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           Load(&calls->checkFramebufferStatus, "glCheckFramebufferStatus") &&
           Load(&calls->blitFramebuffer, "glBlitFramebuffer");
}

// Reallocates storage for both existing renderbuffers at the record's virtual size. The
// framebuffer keeps its attachments, and the renderbuffer binding is left at 0.
void SizeRenderbuffers(GlContextRecord& record) {
    FramebufferCalls& gl = record.calls;
    gl.bindRenderbuffer(GL_RENDERBUFFER, record.colour);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, record.virtualWidth, record.virtualHeight);
    gl.bindRenderbuffer(GL_RENDERBUFFER, record.depth);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, record.virtualWidth, record.virtualHeight);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
}

// The picture's shape at the drawable's own resolution; true when that
// differs from the virtual screen's size so far.
bool FitToDrawable(GlContextRecord& record) {
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(record.sdlWindow, &drawableWidth, &drawableHeight);
    const Letterbox box = FitPicture(drawableWidth, drawableHeight, record.shapeWidth, record.shapeHeight);
    // An empty box from a zero-sized drawable, or an unchanged size, leaves the record untouched,
    // so callers skip reallocation.
    if (box.width <= 0 || box.height <= 0 ||
        (box.width == record.virtualWidth && box.height == record.virtualHeight)) {
        return false;
    }
    record.virtualWidth = box.width;
    record.virtualHeight = box.height;
    return true;
}

// After a present: a drawable of a new size gets a virtual screen to match,
// which the window reports as its picture size from then on.
void FollowDrawable(GlContextRecord& record) {
    // shapeWidth is nonzero only for windows that follow their drawable, as set in
    // MakeVirtualScreen, so other windows keep a fixed virtual size.
    if (record.shapeWidth == 0 || !FitToDrawable(record)) return;
    SizeRenderbuffers(record);
    // The window may already be gone, in which case only the renderbuffers change size.
    if (WindowRecord* window = FindWindowRecord(record.window)) {
        window->virtualWidth = record.virtualWidth;
        window->virtualHeight = record.virtualHeight;
    }
}

// Called with the context current on a window of the virtual screen. Without
// framebuffer objects the program simply draws into the window's corner.
void MakeVirtualScreen(GlContextRecord& record, WindowRecord& window) {
    // Without these calls, framebuffer stays 0. SwapBuffers then does a plain swap, and
    // wglMakeCurrent retries this setup on its next call on the same window.
    if (!LoadFramebufferCalls(&record.calls)) {
        return;
    }
    FramebufferCalls& gl = record.calls;
    record.virtualWidth = window.virtualWidth;
    record.virtualHeight = window.virtualHeight;
    if (window.followsDrawable) {
        record.shapeWidth = window.virtualWidth;
        record.shapeHeight = window.virtualHeight;
        // The fitted size is written back, so the window reports the picture size it will actually
        // get.
        FitToDrawable(record);
        window.virtualWidth = record.virtualWidth;
        window.virtualHeight = record.virtualHeight;
    }
    // Renderbuffers get their storage before attachment, so completeness is checked against their
    // final size.
    gl.genRenderbuffers(1, &record.colour);
    gl.genRenderbuffers(1, &record.depth);
    SizeRenderbuffers(record);
    gl.genFramebuffers(1, &record.framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, record.framebuffer);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, record.colour);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, record.depth);
    // On an incomplete framebuffer everything is deleted and framebuffer is reset to 0, so drawing
    // goes straight to the window as it would without framebuffer objects.
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.deleteFramebuffers(1, &record.framebuffer);
        gl.deleteRenderbuffers(1, &record.colour);
        gl.deleteRenderbuffers(1, &record.depth);
        record.framebuffer = 0;
        return;
    }
    // A new context's viewport is the window's size; the program expects its screen's.
    glViewport(0, 0, record.virtualWidth, record.virtualHeight);
    // The default scissor box also follows the window's size, so it is set to the virtual screen
    // too.
    glScissor(0, 0, record.virtualWidth, record.virtualHeight);
}

// The virtual screen, scaled to fit the drawable with its shape kept.
void PresentVirtualScreen(GlContextRecord& record) {
    FramebufferCalls& gl = record.calls;
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(record.sdlWindow, &drawableWidth, &drawableHeight);
    // box is the letterboxed placement in drawable pixels, and the blit scales the whole virtual
    // screen into it.
    Letterbox box = FitPicture(drawableWidth, drawableHeight, record.virtualWidth, record.virtualHeight);

    // The scissor test, clear colour and colour mask are saved and overridden, so the black clear
    // covers the whole window and the blit is not clipped. They are restored after the swap.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLfloat clearColour[4];
    GLboolean colourMask[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

    // The window's own framebuffer is cleared first, so everything outside box stays black. Then
    // the virtual screen is read and scaled with linear filtering.
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, record.framebuffer);
    gl.blitFramebuffer(0, 0, record.virtualWidth, record.virtualHeight, box.left, box.bottom,
                       box.left + box.width, box.bottom + box.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(record.sdlWindow);
    // Both the read and draw targets go back to the virtual screen, so the program's next frame is
    // drawn off-screen again.
    gl.bindFramebuffer(GL_FRAMEBUFFER, record.framebuffer);

    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
}

// Windows on the virtual screen report RGBA8 with a 24-bit depth, matching the renderbuffers made
// in MakeVirtualScreen. Other windows report 24-bit colour with a 16-bit depth.
void DescribeOnlyFormat(const WindowRecord* window, PIXELFORMATDESCRIPTOR* description) {
    bool virtualScreen = window != nullptr && window->coversVirtualScreen;
    *description = {};
    description->nSize = sizeof(PIXELFORMATDESCRIPTOR);
    description->nVersion = 1;
    description->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    description->iPixelType = PFD_TYPE_RGBA;
    description->cColorBits = virtualScreen ? 32 : 24;
    description->cRedBits = 8;
    description->cRedShift = 16;
    description->cGreenBits = 8;
    description->cGreenShift = 8;
    description->cBlueBits = 8;
    description->cBlueShift = 0;
    description->cAlphaBits = virtualScreen ? 8 : 0;
    description->cAlphaShift = virtualScreen ? 24 : 0;
    description->cDepthBits = virtualScreen ? 24 : 16;
    description->iLayerType = PFD_MAIN_PLANE;
}

}  // namespace

// The surface is accepted only when the current context draws to sdlWindow. The context's window
// is cleared, and the surface is released at the next point where no context is current.
bool KeepSurfaceForCurrentContext(SDL_Window* sdlWindow, unsigned long foreignChild) {
    if (currentContext == nullptr || currentContext->sdlWindow != sdlWindow) {
        return false;
    }
    retiredSurfaces.push_back({sdlWindow, foreignChild});
    currentContext->window = nullptr;
    return true;
}

// A DC is the HWND with the tag bit set, so repeated calls give equal values and no state is kept.
// A null window gives the screen's DC.
HDC WINAPI GetDC(HWND window) {
    if (window != nullptr && !IsWindow(window)) {
        return nullptr;
    }
    return reinterpret_cast<HDC>(reinterpret_cast<std::uintptr_t>(window) | kDcTag);
}

// Nothing is freed. The result is 1 only when dc equals what GetDC gives for this window, which
// for an invalid window is null and so never matches.
int WINAPI ReleaseDC(HWND window, HDC dc) {
    return dc == GetDC(window) && dc != nullptr ? 1 : 0;
}

// Any RGBA OpenGL request on a window DC gets the single format. Its colour and depth fields are
// not consulted.
int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
    if (WindowOfDc(dc) == nullptr || request == nullptr || !(request->dwFlags & PFD_SUPPORT_OPENGL) ||
        request->iPixelType != PFD_TYPE_RGBA) {
        return 0;
    }
    return kOnlyPixelFormat;
}

// The requested descriptor is ignored, and only the format number is stored. wglCreateContext
// needs that number to be nonzero.
BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* /*request*/) {
    WindowRecord* window = WindowOfDc(dc);
    if (window == nullptr || format != kOnlyPixelFormat) {
        return FALSE;
    }
    window->pixelFormat = format;
    return TRUE;
}

int WINAPI DescribePixelFormat(HDC dc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR description) {
    WindowRecord* window = WindowOfDc(dc);
    if (window == nullptr) {
        return 0;
    }
    // With a null description, only the number of formats is returned, and the format argument is
    // not checked.
    if (description != nullptr) {
        if (format != kOnlyPixelFormat || bytes < sizeof(PIXELFORMATDESCRIPTOR)) {
            return 0;
        }
        DescribeOnlyFormat(window, description);
    }
    return kOnlyPixelFormat;
}

HGLRC WINAPI wglCreateContext(HDC dc) {
    WindowRecord* window = WindowOfDc(dc);
    if (window == nullptr || window->pixelFormat == 0 || window->sdlWindow == nullptr) {
        return nullptr;
    }
    // Embedded windows, those with foreignChild set, take a surface hold around context creation.
    // Failing to get the hold fails the call.
    const bool held = window->foreignChild != 0;
    if (held && !HoldSurface(window->sdlWindow)) {
        return nullptr;
    }
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(window->sdlWindow);
    // SDL makes the new context current; Win32 leaves the current one alone.
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    // The hold is released before the result is checked, so a failed creation does not keep it.
    if (held) ReleaseSurfaceHold(window->sdlWindow);
    if (context == nullptr) {
        return nullptr;
    }
    auto record = std::make_unique<GlContextRecord>();
    record->context = context;
    record->window = window->handle;
    record->sdlWindow = window->sdlWindow;
    contexts.push_back(std::move(record));
    return reinterpret_cast<HGLRC>(contexts.back().get());
}

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC handle) {
    if (handle == nullptr) {
        if (currentContext != nullptr) {
            // Only the SDL binding is dropped. The record and its framebuffer objects remain for a
            // later wglMakeCurrent.
            SDL_GL_MakeCurrent(currentContext->sdlWindow, nullptr);
        }
        currentContext = nullptr;
        currentDc = nullptr;
        ReleaseRetiredSurfaces();
        return TRUE;
    }
    GlContextRecord* record = FindContext(handle);
    WindowRecord* window = WindowOfDc(dc);
    if (record == nullptr || window == nullptr || window->sdlWindow == nullptr) {
        return FALSE;
    }
    const bool held = window->foreignChild != 0;
    if (held && !HoldSurface(window->sdlWindow)) {
        return FALSE;
    }
    const int madeCurrent = SDL_GL_MakeCurrent(window->sdlWindow, record->context);
    if (held) ReleaseSurfaceHold(window->sdlWindow);
    if (madeCurrent != 0) {
        return FALSE;
    }
    // This is compared before the record is updated. A context moved to another SDL window skips
    // building the virtual screen on this call and builds it when made current there again.
    bool sameWindow = record->sdlWindow == window->sdlWindow;
    record->window = window->handle;
    record->sdlWindow = window->sdlWindow;
    currentContext = record;
    currentDc = dc;
    // Vertical sync is requested each time a context becomes current under X11, the same condition
    // that turns on pacing in SwapBuffers.
    if (VideoIsX11()) RequestVerticalSync();
    // This runs once per context, since a nonzero framebuffer stops repeats. A failed build leaves
    // 0, so a later call retries.
    if (window->coversVirtualScreen && record->framebuffer == 0 && sameWindow) {
        MakeVirtualScreen(*record, *window);
    }
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC handle) {
    GlContextRecord* record = FindContext(handle);
    if (record == nullptr) {
        return FALSE;
    }
    if (record == currentContext) {
        // Releasing a current context first clears the current state and releases retired surfaces
        // before the SDL context is deleted.
        wglMakeCurrent(nullptr, nullptr);
    }
    // Its framebuffer objects go with the context.
    SDL_GL_DeleteContext(record->context);
    // The record is destroyed here, and FindContext no longer knows the HGLRC.
    std::erase_if(contexts, [record](const std::unique_ptr<GlContextRecord>& entry) { return entry.get() == record; });
    if (currentContext == nullptr) {
        ReleaseRetiredSurfaces();
    }
    return TRUE;
}

HGLRC WINAPI wglGetCurrentContext() { return reinterpret_cast<HGLRC>(currentContext); }

HDC WINAPI wglGetCurrentDC() { return currentDc; }

// Returns a copy, so later swaps do not change what the caller holds.
std::vector<int> QueuedMessagesAtSwapsForTesting() { return queuedMessagesAtSwaps; }

void RecordSwapsForTesting(bool on) {
    // Switching recording on or off also discards the counts recorded so far.
    recordingSwaps = on;
    queuedMessagesAtSwaps.clear();
}

BOOL WINAPI SwapBuffers(HDC dc) {
    WindowRecord* window = WindowOfDc(dc);
    if (window == nullptr || window->sdlWindow == nullptr) {
        return FALSE;
    }
    if (recordingSwaps) {
        // Counted before pacing and presenting, so it shows the backlog at the moment the program
        // asked to swap.
        queuedMessagesAtSwaps.push_back(QueuedMessageCount());
    }
    // Offscreen drawing (tests, the capture, benchmarks) runs unpaced; a
    // window someone looks at never burns a core on frames nobody sees.
    const bool paced = VideoIsX11();
    if (paced) PaceBeforeSwap(window->sdlWindow);
    // Inside another program's window, ours can vanish with it mid-present.
    const bool held = window->foreignChild != 0;
    if (held && !HoldSurface(window->sdlWindow)) {
        // Even a failed swap records its time, so the next frame's pacing measures from now.
        if (paced) NoteSwapDone();
        return FALSE;
    }
    // The virtual screen is presented only when the current context draws to this same SDL window.
    // Swapping a DC of any other window is a plain swap.
    if (currentContext != nullptr && currentContext->sdlWindow == window->sdlWindow &&
        currentContext->framebuffer != 0) {
        PresentVirtualScreen(*currentContext);
        // The resize check runs after presenting, so a new drawable size takes effect from the
        // next frame's drawing.
        FollowDrawable(*currentContext);
    } else {
        SDL_GL_SwapWindow(window->sdlWindow);
    }
    if (held) ReleaseSurfaceHold(window->sdlWindow);
    if (paced) NoteSwapDone();
    return TRUE;
}
