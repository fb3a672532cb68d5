// Test seams of the platform layer. These are not Win32: tests use them to
// reach behaviour that the real system only shows in situations a test cannot
// arrange (another Windows platform, a tick counter about to wrap).
#pragma once

#include "win32/base.h"

// GetVersionExA reports this dwPlatformId instead of VER_PLATFORM_WIN32_NT.
void SetReportedPlatformIdForTesting(DWORD platformId);
// Added (modulo 2^32) to every GetTickCount result; 0 turns it off.
void SetTickCountOffsetForTesting(DWORD offset);
