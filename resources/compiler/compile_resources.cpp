// Build-time tool: compiles the resource script into a C++ source holding
// the resources as a table, registered with the platform before main.
//
//   compile_resources OUTPUT.cpp SCRIPT.rc [-I FOLDER]... [--depfile FILE]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resource_table.h"
#include "script_compiler.h"

namespace {

// Passed to CompileScript as its file reader. Gives false, leaving contents untouched, when the
// file cannot be opened, and also gives false when reading ends in a hard stream error.
bool ReadWholeFile(const std::string& path, std::string* contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    contents->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWholeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    out.close();
    return static_cast<bool>(out);
}

// Exit code 2 keeps bad usage apart from the 1 that compile and write failures return.
int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp SCRIPT.rc [-I FOLDER]... [--depfile FILE]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return Usage(argv[0]);
    }
    const std::string output = argv[1];
    const std::string script = argv[2];
    std::vector<std::string> includeFolders;
    std::string depfile;
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        // "-I FOLDER" and "-IFOLDER" both add a folder. A bare "-I" or "--depfile" as the last
        // argument, like any unknown argument, falls through to the usage message.
        if (argument == "-I" && i + 1 < argc) {
            includeFolders.push_back(argv[++i]);
        } else if (argument.rfind("-I", 0) == 0 && argument.size() > 2) {
            includeFolders.push_back(argument.substr(2));
        } else if (argument == "--depfile" && i + 1 < argc) {
            depfile = argv[++i];
        } else {
            return Usage(argv[0]);
        }
    }
    CompiledScript compiled;
    std::string error;
    if (!CompileScript(script, includeFolders, ReadWholeFile, &compiled, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!WriteWholeFile(output, ResourceTableSource(compiled.resources))) {
        std::fprintf(stderr, "compile_resources: cannot write %s\n", output.c_str());
        return 1;
    }
    // Written only after the output succeeded. It lists every file the compile read, both those
    // read while preprocessing and those read by resource statements.
    if (!depfile.empty() && !WriteWholeFile(depfile, DependencyLine(output, compiled.filesRead))) {
        std::fprintf(stderr, "compile_resources: cannot write %s\n", depfile.c_str());
        return 1;
    }
    return 0;
}
