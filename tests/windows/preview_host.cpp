// Stands in for the display control panel's little monitor: makes a window,
// starts the saver with /p and that window's number, checks that the saver's
// window appears inside it, then destroys it and checks that the saver ends
// with code 0. Prints one line per step; exits with 0 when all held.
// Usage: preview_host SAVER.scr
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kMonitorWidth = 152;   // pixels, about the panel's preview
constexpr int kMonitorHeight = 112;  // pixels
constexpr DWORD kChildWaitMilliseconds = 30000;
constexpr DWORD kEndWaitMilliseconds = 15000;
constexpr DWORD kPollMilliseconds = 100;
constexpr const char* kSaverClass = "OpenGL";

LRESULT CALLBACK MonitorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

HWND CreateMonitorWindow(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = MonitorProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "PreviewMonitor";
    if (RegisterClassA(&windowClass) == 0) return nullptr;
    return CreateWindowExA(0, windowClass.lpszClassName, "Preview monitor", WS_POPUP | WS_VISIBLE, 0, 0,
                           kMonitorWidth, kMonitorHeight, nullptr, nullptr, instance, nullptr);
}

// The saver's window inside the monitor, or null once the wait is over.
HWND WaitForSaverChild(HWND monitor, HANDLE saver) {
    for (DWORD waited = 0; waited < kChildWaitMilliseconds; waited += kPollMilliseconds) {
        PumpMessages();
        if (HWND child = FindWindowExA(monitor, nullptr, kSaverClass, nullptr)) return child;
        if (WaitForSingleObject(saver, kPollMilliseconds) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

bool WaitForEnd(HANDLE saver) {
    for (DWORD waited = 0; waited < kEndWaitMilliseconds; waited += kPollMilliseconds) {
        PumpMessages();
        if (WaitForSingleObject(saver, kPollMilliseconds) == WAIT_OBJECT_0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: preview_host SAVER.scr\n");
        return 2;
    }
    HWND monitor = CreateMonitorWindow(GetModuleHandleA(nullptr));
    if (monitor == nullptr) {
        std::printf("no monitor window\n");
        return 1;
    }
    std::string commandLine = std::string("\"") + argv[1] + "\" /p " +
                              std::to_string(reinterpret_cast<LONG_PTR>(monitor));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::printf("the saver did not start\n");
        return 1;
    }
    CloseHandle(process.hThread);

    bool passed = true;
    HWND child = WaitForSaverChild(monitor, process.hProcess);
    RECT rect = {};
    if (child != nullptr && GetClientRect(child, &rect)) {
        std::printf("saver window inside the monitor: %ldx%ld\n", rect.right, rect.bottom);
        passed = rect.right == kMonitorWidth && rect.bottom == kMonitorHeight;
    } else {
        std::printf("no saver window inside the monitor\n");
        passed = false;
    }
    Sleep(2000);  // a few frames
    DestroyWindow(monitor);
    DWORD exitCode = STILL_ACTIVE;
    if (WaitForEnd(process.hProcess) && GetExitCodeProcess(process.hProcess, &exitCode)) {
        std::printf("saver ended with its monitor, code %lu\n", exitCode);
        passed = passed && exitCode == 0;
    } else {
        std::printf("saver still running after its monitor went\n");
        TerminateProcess(process.hProcess, 1);
        passed = false;
    }
    CloseHandle(process.hProcess);
    return passed ? 0 : 1;
}
