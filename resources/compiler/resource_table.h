// The C++ source that carries compiled resources into the program: one
// byte array per resource and a table registered before main.
#pragma once

#include <string>
#include <vector>

#include "script_compiler.h"

std::string ResourceTableSource(const std::vector<CompiledResource>& resources);

// A make-style dependency line: target, then every file it was made from.
std::string DependencyLine(const std::string& target, const std::vector<std::string>& files);
