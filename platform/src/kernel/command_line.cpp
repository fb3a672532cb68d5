// GetCommandLineA: the arguments joined back into one Windows command line,
// so that a Windows-style parser can read them unchanged.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/process_arguments.h"

namespace {

std::mutex commandLineMutex;
std::string commandLine;
bool commandLineRecorded = false;

// The program name is read up to the next double quote, without escapes, so
// it is only wrapped in quotes; a quote inside it could not survive and is
// dropped (no Windows file name holds one).
void AppendProgramName(std::string& line, std::string_view name) {
    std::string plain;
    for (const char c : name) {
        if (c != '"') {
            plain += c;
        }
    }
    const bool quote = plain.empty() || plain.find_first_of(" \t") != std::string::npos;
    if (quote) {
        line += '"';
    }
    line += plain;
    if (quote) {
        line += '"';
    }
}

// Quoted the way the usual Windows argument splitter reads it back:
// backslashes are literal unless they precede a double quote.
void AppendArgument(std::string& line, std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            line.append(backslashes * 2 + 1, '\\');
        } else {
            line.append(backslashes, '\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

std::string JoinArguments(const std::vector<std::string_view>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i == 0) {
            AppendProgramName(line, arguments[i]);
        } else {
            line += ' ';
            AppendArgument(line, arguments[i]);
        }
    }
    return line;
}

// For programs whose main() did not record its arguments (the test programs).
std::string ArgumentsFromProc() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string_view> arguments;
    std::string_view rest(raw);
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        arguments.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return JoinArguments(arguments);
}

}  // namespace

void RecordProcessArguments(int argc, const char* const* argv) {
    std::vector<std::string_view> arguments;
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        arguments.emplace_back(argv[i]);
    }
    std::lock_guard lock(commandLineMutex);
    commandLine = JoinArguments(arguments);
    commandLineRecorded = true;
}

// The pointer stays valid until the arguments are recorded again.
LPSTR WINAPI GetCommandLineA() {
    std::lock_guard lock(commandLineMutex);
    if (!commandLineRecorded) {
        commandLine = ArgumentsFromProc();
        commandLineRecorded = true;
    }
    return commandLine.data();
}
