// Named stand-ins for outputs (files, or folders of files), kept in a table that a termination signal
// empties from the file system before the process ends.
#pragma once

#include <string>

// The slot to forget it by later, or -1 when the table is full (the name is
// then simply not removed on a signal).
int RegisterTemporaryName(const std::string& path);
// A folder of this run's own: emptied and removed on such a signal.
int RegisterTemporaryFolder(const std::string& path);
void ForgetTemporaryName(int slot);
