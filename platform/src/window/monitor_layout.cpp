/*
 * Reads the default screen's active monitors through XRandR, falling back to the whole screen.
 * LayoutOf then picks the saver's monitor and a list of distinct other rectangles to cover.
 */
#include "window/monitor_layout.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

std::vector<Monitor> QueryMonitors(Display* display) {
    std::vector<Monitor> monitors;
    if (display == nullptr) {
        return monitors;
    }
    int eventBase = 0;
    int errorBase = 0;
    int count = 0;
    XRRMonitorInfo* listed = nullptr;
    // Only the active monitors: what the screen's outputs show now, found
    // without probing the outputs (a probe can take long on real hardware).
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        listed = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    }
    // Without XRandR, count stays 0, so the loop is skipped. Entries with a zero width or height
    // are dropped.
    for (int i = 0; i < count; ++i) {
        if (listed[i].width > 0 && listed[i].height > 0) {
            monitors.push_back({{listed[i].x, listed[i].y, listed[i].width, listed[i].height}, listed[i].primary != 0});
        }
    }
    if (listed != nullptr) {
        XRRFreeMonitors(listed);
    }
    // Also reached when XRandR lists only empty monitors.
    if (monitors.empty()) {
        const int screen = DefaultScreen(display);
        monitors.push_back({{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)}, true});
    }
    return monitors;
}

ScreenLayout LayoutOf(const std::vector<Monitor>& monitors) {
    ScreenLayout layout = {{0, 0, 0, 0}, {}};
    if (monitors.empty()) {
        return layout;
    }
    auto primary = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    layout.saver = (primary != monitors.end() ? *primary : monitors.front()).bounds;
    for (const Monitor& monitor : monitors) {
        auto same = [&monitor](const SDL_Rect& place) { return SDL_RectEquals(&place, &monitor.bounds); };
        // A rectangle equal to the saver's or to a cover already listed is skipped. Two monitors
        // cloning (1920, 0, 1920x1080) give one cover.
        if (!same(layout.saver) && std::none_of(layout.covers.begin(), layout.covers.end(), same)) {
            layout.covers.push_back(monitor.bounds);
        }
    }
    return layout;
}
