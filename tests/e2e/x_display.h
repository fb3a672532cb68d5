// What the end-to-end tests ask of the X server directly.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct _XDisplay;

using XWindowId = unsigned long;

struct WindowGeometry {
    int x;
    int y;
    int width;
    int height;
};

class XDisplayConnection {
public:
    // The display named by DISPLAY, or the one given.
    explicit XDisplayConnection(const char* name = nullptr);
    ~XDisplayConnection();
    XDisplayConnection(const XDisplayConnection&) = delete;
    XDisplayConnection& operator=(const XDisplayConnection&) = delete;

    bool Open() const { return display_ != nullptr; }
    int ScreenWidth() const;
    int ScreenHeight() const;

    // A mapped top-level window of this size, as a control panel's preview would be.
    XWindowId CreateWindow(int width, int height);
    void DestroyWindow(XWindowId window);
    void Resize(XWindowId window, int width, int height);
    void Move(XWindowId window, int x, int y);
    // Whether the window manager is told to leave the window alone.
    bool OverrideRedirect(XWindowId window);
    void Focus(XWindowId window);

    // The first top-level window with this name, 0 if none turns up in time;
    // with framed, also one a window manager has put into its frame.
    XWindowId WaitForNamedWindow(const std::string& name, std::chrono::milliseconds limit, bool framed = false);
    bool WaitForFocus(XWindowId window, std::chrono::milliseconds limit);
    std::vector<XWindowId> Children(XWindowId window);
    bool Geometry(XWindowId window, WindowGeometry* geometry);
    // Red, green and blue of one pixel, 0-255 each; false if it cannot be read.
    bool Pixel(XWindowId window, int x, int y, int rgb[3]);
    // The whole window as red, green, blue bytes, rows from the top.
    bool Image(XWindowId window, int width, int height, std::vector<unsigned char>* rgb);
    XWindowId Root() const;
    // The window this one is transient for (WM_TRANSIENT_FOR), 0 if none.
    XWindowId TransientFor(XWindowId window);
    // What a window manager's close button sends: WM_DELETE_WINDOW.
    void RequestClose(XWindowId window);

private:
    _XDisplay* display_ = nullptr;
};

// An X server of its own, for screens of another shape or depth than the
// test script's.
class PrivateXServer {
public:
    PrivateXServer(int width, int height, int depth = 24);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", empty when the server did not start.
    const std::string& Name() const { return name_; }

private:
    int pid_ = -1;
    std::string name_;
};
