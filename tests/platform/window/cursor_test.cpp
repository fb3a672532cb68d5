/*
 * Checks that ShowCursor keeps a signed display count, with the SDL cursor shown only once the
 * count is back at zero. It also checks that SetCursor returns the previous cursor and hides the
 * pointer when given null.
 */
#include <gtest/gtest.h>

#include "platform/test_window.h"

#include <SDL.h>

namespace {

TEST(Cursor, ShowCursorKeepsADisplayCount) {
    ASSERT_NE(MakeTestWindow(), nullptr);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST(Cursor, NoCursorHidesItAndTheArrowBringsItBack) {
    ASSERT_NE(MakeTestWindow(), nullptr);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST(Cursor, UnknownCursorNamesLoadNothing) {
    // A resource id that names no known cursor loads as null.
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
}

}  // namespace
