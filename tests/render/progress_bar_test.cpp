/*
 * Checks both forms of ProgressLine: with a wanted length it draws a 40-cell bar, a percentage and
 * seconds; with a wanted length of 0 it gives seconds and the order as one-based "order N of
 * length".
 */
#include "tools/render/progress_bar.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, ShowsShareOrSongPosition) {
    struct Case {
        std::int64_t done;
        std::int64_t wanted;
        int order;
        int songLength;
        const char* expected;
    };
    const Case cases[] = {
        {0, 44100, 0, 4, "[........................................]   0%  0.0 s"},
        {22050, 44100, 0, 4, "[####################....................]  50%  0.5 s"},
        {44100, 44100, 0, 4, "[########################################] 100%  1.0 s"},
        {88200, 0, 2, 12, "2.0 s rendered, order 3 of 12"},
    };
    // For example, 22050 of 44100 frames fills 20 of the 40 cells, reads 50% and 0.5 s at 44100
    // frames a second, and order 2 prints as "order 3".
    for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.done, c.wanted, c.order, c.songLength), c.expected);
}

}  // namespace
