// The process entry of the saver executable: hands over to WinMain as the
// Windows loader would. Kept out of the platform library so that test
// programs keep their own main().
#include <windows.h>

#include "kernel/process_arguments.h"
#include "kernel/process_end.h"

int main(int argc, char** argv) {
    // Before anything slow: from here on a termination signal or a lost
    // display ends the saver in order.
    InstallProcessEndHandling();
    RecordProcessArguments(argc, argv);
    return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
}
