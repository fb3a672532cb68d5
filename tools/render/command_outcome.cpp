/*
 * Prints failures under the program's name and hands the exit status back.
 */
#include "tools/render/command_outcome.h"

#include <cstdio>

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "sparse-render: %s\n", message.c_str());
    return status;
}
