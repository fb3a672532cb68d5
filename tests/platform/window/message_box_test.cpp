/*
 * Checks that MessageBoxA with no screen writes "caption: text" and a newline to standard error
 * and answers IDOK.
 */
#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(MessageBox, WithoutAScreenTheBoxGoesToStandardError) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "FullScreen mode not available", "CW Intro", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CW Intro: FullScreen mode not available\n");
}

}  // namespace
