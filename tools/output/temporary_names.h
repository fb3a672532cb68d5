// Named stand-ins for outputs, kept in a table that a termination signal
// empties from the file system before the process ends.
#pragma once

#include <string>

// The slot to forget it by later, or -1 when the table is full (the name is
// then simply not removed on a signal).
int RegisterTemporaryName(const std::string& path);
void ForgetTemporaryName(int slot);
