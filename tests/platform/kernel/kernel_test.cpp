/*
 * Checks the Win32 kernel calls the platform layer provides: a tick count that a testing seam can
 * shift, a performance counter, a command line rebuilt from argv, a version query whose platform
 * id a seam can override, threads, and module lookups. Each test that moves a seam puts it back to
 * its default before it ends, because later tests read the same calls.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/src/kernel/process_arguments.h"
#include "platform_testing.h"

namespace {

// The offset puts the count 1000 ms short of wrapping to zero. If no offset is set yet and the raw
// count is T, then 0u - T - 1000u moves the next reading to about 4294966296.
TEST(TickCount, OffsetSeamCrossesTheWrap) {
    // A second before the wrap: a busy machine may hold this thread up for a
    // while between setting the offset and reading the count.
    SetTickCountOffsetForTesting(0u - GetTickCount() - 1000u);
    const DWORD before = GetTickCount();
    Sleep(1100);
    const DWORD after = GetTickCount();
    // The offset is reset before the checks, so the shifted clock never reaches later tests.
    SetTickCountOffsetForTesting(0);
    EXPECT_GE(before, 0u - 1000u);
    EXPECT_LT(after, before);
    // The unsigned subtraction spans the wrap: a before of 4294966400 and an after of 204 give
    // 1100.
    EXPECT_GE(after - before, 1100u);
}

TEST(PerformanceCounter, CountsNanosecondsForward) {
    LARGE_INTEGER frequency{}, first{}, second{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // A fixed rate of 1000000000 per second makes each count one nanosecond, so the 2 ms sleep
    // must add at least 2000000.
    EXPECT_EQ(frequency.QuadPart, 1000000000);
    ASSERT_TRUE(QueryPerformanceCounter(&first));
    Sleep(2);
    ASSERT_TRUE(QueryPerformanceCounter(&second));
    EXPECT_GE(second.QuadPart - first.QuadPart, 2000000);
}

TEST(CommandLine, ArgumentsAreJoinedWindowsStyle) {
    struct Case {
        std::vector<const char*> argv;
        std::string expected;
    };
    // argv[0] gets no escaping, so the quote in odd"name is simply dropped. Later arguments escape
    // their quotes, and a backslash that ends a quoted argument is doubled, while an unquoted one
    // stays single.
    const std::vector<Case> cases = {
        {{"sparse-saver"}, "sparse-saver"},
        {{"sparse-saver", "/s"}, "sparse-saver /s"},
        {{"/opt/my saver/sparse-saver", "/p", "1234"}, "\"/opt/my saver/sparse-saver\" /p 1234"},
        {{"tab\tname", "/s"}, "\"tab\tname\" /s"},
        {{"odd\"name", "/s"}, "oddname /s"},
        {{"saver", "two words", ""}, "saver \"two words\" \"\""},
        {{"saver", "say \"hi\"", "end\\", "a b\\"}, "saver \"say \\\"hi\\\"\" end\\ \"a b\\\\\""},
    };
    for (const Case& c : cases) {
        // Each call replaces what was recorded before, so only this case's arguments make up the
        // line.
        RecordProcessArguments(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(std::string(GetCommandLineA()), c.expected);
    }
}

TEST(Version, ReportsNtUnlessTheSeamSaysOtherwise) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    SetReportedPlatformIdForTesting(VER_PLATFORM_WIN32_WINDOWS);
    ASSERT_TRUE(GetVersionExA(&info));
    // The id is restored before the check, so a failure cannot leave the other id for later tests.
    SetReportedPlatformIdForTesting(VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
    // A size that is not the structure's is refused.
    info.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExA(&info));
}

DWORD WINAPI CountToTen(LPVOID parameter) {
    auto* counter = static_cast<std::atomic<int>*>(parameter);
    for (int i = 0; i < 10; ++i) {
        ++*counter;
    }
    return 77;
}

TEST(Threads, RunWaitAndCloseWhateverThePriority) {
    for (const int priority : {THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_IDLE, THREAD_PRIORITY_NORMAL}) {
        std::atomic<int> counter{0};
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, 0, CountToTen, &counter, 0, &id);
        ASSERT_NE(thread, nullptr);
        EXPECT_NE(id, 0u);
        // Granted or not by the system, the request itself succeeds.
        EXPECT_TRUE(SetThreadPriority(thread, priority));
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        DWORD exitCode = 0;
        EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
        EXPECT_EQ(exitCode, 77u);
        EXPECT_EQ(counter.load(), 10);
        EXPECT_TRUE(CloseHandle(thread));
        // The first close already released the handle, so the second one fails.
        EXPECT_FALSE(CloseHandle(thread));
    }
    // A priority value of 3 is refused for the current thread.
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 3));
    // A suspended start is refused outright, so CountToTen never runs with its null counter.
    EXPECT_EQ(CreateThread(nullptr, 0, CountToTen, nullptr, CREATE_SUSPENDED, nullptr), nullptr);
}

TEST(Modules, MissingModulesAndFunctionsAreNull) {
    EXPECT_EQ(LoadLibraryA("NO-SUCH-MODULE.DLL"), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    // A null name returns the program's own module, which exists but exports no such function.
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetProcAddress(self, "NoSuchFunctionAnywhere"), nullptr);
    EXPECT_EQ(GetModuleHandleA("NO-SUCH-MODULE.DLL"), nullptr);
}

}  // namespace
