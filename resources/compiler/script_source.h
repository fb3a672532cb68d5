// The resource script's preprocessing: comments, #include, #define and the
// conditionals, as the Windows resource compiler applies them. Headers
// (.h and .c files) contribute only their directives, and their <...>
// includes that are not on the include path are passed over (the standard
// library's headers hold nothing for a script).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// Reads a whole file; false when it cannot be read.
using FileReader = std::function<bool(const std::string& path, std::string* contents)>;

struct SourceLocation {
    std::string file;
    int line = 0;
};

struct ScriptLine {
    std::string text;  // comments removed
    SourceLocation location;
};

struct Macro {
    std::string body;
    bool takesArguments = false;  // function-like macros are kept only so that using one is an error
};

struct PreprocessedScript {
    std::vector<ScriptLine> lines;
    std::map<std::string, Macro> macros;
    std::vector<std::string> filesRead;  // every file opened, for the build's dependencies
};

// "file:line: message", for every error the compiler reports.
std::string LocatedError(const SourceLocation& location, const std::string& message);

std::string FolderOf(const std::string& path);
// The first of folders/name that can be read, or nothing; absolute names
// are taken as they are.
bool FindFile(const std::string& name, const std::vector<std::string>& folders, const FileReader& read,
              std::string* path, std::string* contents);

bool PreprocessScript(const std::string& path, const std::vector<std::string>& includeFolders,
                      const FileReader& read, PreprocessedScript* script, std::string* error);
