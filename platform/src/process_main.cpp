// The process entry of the saver executable: hands over to WinMain as the
// Windows loader would. Kept out of the platform library so that test
// programs keep their own main().
#include <windows.h>

#include "process_arguments.h"

int main(int argc, char** argv) {
    RecordProcessArguments(argc, argv);
    return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
}
