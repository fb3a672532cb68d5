/*
 * Checks LayoutOf, which picks one monitor rectangle for the saver and lists covers for the other
 * places. The saver takes the primary monitor, or the first one listed if none is primary. A place
 * identical to the saver's gets no cover, and identical places elsewhere share one cover. Rects
 * are compared as "WxH+X+Y" strings so failures print readably.
 */
#include <gtest/gtest.h>

#include "window/monitor_layout.h"

#include <string>
#include <vector>

namespace {

constexpr SDL_Rect kLeft = {0, 0, 1024, 768};
constexpr SDL_Rect kRight = {1024, 0, 800, 600};
constexpr SDL_Rect kBelow = {0, 768, 640, 480};
constexpr SDL_Rect kNone = {0, 0, 0, 0};

std::string Text(const SDL_Rect& r) {
    return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y);
}

std::string Text(const std::vector<SDL_Rect>& rects) {
    std::string text;
    // Each rect is followed by a space, so an empty list gives "" and the order of covers matters.
    for (const SDL_Rect& r : rects) text += Text(r) + " ";
    return text;
}

TEST(MonitorLayout, TheIntroTakesThePrimaryElseTheFirstAndEveryOtherPlaceIsCoveredOnce) {
    struct Case {
        const char* name;
        std::vector<Monitor> monitors;
        SDL_Rect saver;
        std::vector<SDL_Rect> covers;
    };
    const Case cases[] = {
        {"none", {}, kNone, {}},
        {"one", {{kLeft, false}}, kLeft, {}},
        {"primary first", {{kLeft, true}, {kRight, false}}, kLeft, {kRight}},
        {"primary second", {{kLeft, false}, {kRight, true}}, kRight, {kLeft}},
        {"no primary: the first", {{kRight, false}, {kLeft, false}, {kBelow, false}}, kRight, {kLeft, kBelow}},
        {"a mirror of the primary stays uncovered", {{kLeft, true}, {kLeft, false}, {kRight, false}}, kLeft, {kRight}},
        {"two mirrors elsewhere share a cover", {{kLeft, true}, {kRight, false}, {kRight, false}}, kLeft, {kRight}},
    };
    for (const Case& c : cases) {
        const ScreenLayout layout = LayoutOf(c.monitors);
        EXPECT_EQ(Text(layout.saver), Text(c.saver)) << c.name;
        EXPECT_EQ(Text(layout.covers), Text(c.covers)) << c.name;
    }
}

}  // namespace
