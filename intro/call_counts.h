// How often the saver window has driven the intro, so tests can see it.
#pragma once

#include <atomic>

struct IntroCallCounts {
    std::atomic<int> startups{0};
    std::atomic<int> frames{0};
    std::atomic<int> shutdowns{0};
};
extern IntroCallCounts introCallCounts;
