// The intro until its scenes exist: it clears the picture, and counts its
// calls so tests can see how the saver window drives it.
#pragma once

#include <atomic>

void ClearPlaceholderPicture();

struct IntroCallCounts {
    std::atomic<int> startups{0};
    std::atomic<int> frames{0};
    std::atomic<int> shutdowns{0};
};
extern IntroCallCounts introCallCounts;
