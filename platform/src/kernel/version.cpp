// GetVersionExA. The NT platform is reported because on Linux the desktop's
// own screen locker guards the session, just as NT guards its saver.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform_testing.h"

namespace {

constexpr DWORD kReportedMajorVersion = 10;
constexpr DWORD kReportedMinorVersion = 0;
constexpr DWORD kReportedBuildNumber = 0;

static_assert(sizeof(OSVERSIONINFOA) == 148, "callers pass 148 as the structure size");

std::atomic<DWORD> reportedPlatformId{VER_PLATFORM_WIN32_NT};

}  // namespace

void SetReportedPlatformIdForTesting(DWORD platformId) { reportedPlatformId.store(platformId); }

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA versionInformation) {
    if (versionInformation == nullptr || versionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    versionInformation->dwMajorVersion = kReportedMajorVersion;
    versionInformation->dwMinorVersion = kReportedMinorVersion;
    versionInformation->dwBuildNumber = kReportedBuildNumber;
    versionInformation->dwPlatformId = reportedPlatformId.load();
    std::memset(versionInformation->szCSDVersion, 0, sizeof versionInformation->szCSDVersion);
    return TRUE;
}
