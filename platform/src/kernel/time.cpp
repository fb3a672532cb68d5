// Tick count, performance counter and Sleep over the monotonic clock.
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include <sched.h>
#include <unistd.h>

#include "platform_testing.h"

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;

// Added to each tick count so tests can start near the 32-bit wrap; DWORD addition wraps modulo
// 2^32 as well.
std::atomic<DWORD> tickCountOffset{0};

std::int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

}  // namespace

void SetTickCountOffsetForTesting(DWORD offset) { tickCountOffset.store(offset); }

DWORD WINAPI GetTickCount() {
    // Truncation to 32 bits is the wrap every caller must already handle.
    const auto milliseconds = static_cast<std::uint64_t>(MonotonicNanoseconds() / kNanosecondsPerMillisecond);
    return static_cast<DWORD>(milliseconds) + tickCountOffset.load();
}

// The counter runs in nanoseconds.
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) {
        return FALSE;
    }
    frequency->QuadPart = kNanosecondsPerSecond;
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* performanceCount) {
    if (performanceCount == nullptr) {
        return FALSE;
    }
    performanceCount->QuadPart = MonotonicNanoseconds();
    return TRUE;
}

void WINAPI Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        // Zero gives the processor to other ready threads instead of returning at once.
        sched_yield();
        return;
    }
    // INFINITE does not return: pause() wakes only for a signal, and the loop then waits again.
    if (milliseconds == INFINITE) {
        for (;;) {
            pause();
        }
    }
    // For example, 2500 ms becomes 2 s and 500,000,000 ns.
    timespec remaining{static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>(milliseconds % 1000) * kNanosecondsPerMillisecond};
    // A signal interrupts nanosleep, which writes the time still left into remaining, so the loop
    // sleeps only that rest.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}
