// The process's own arguments, recorded by main() for GetCommandLineA.
#pragma once

// Joins argv Windows-style; later calls replace what GetCommandLineA returns.
void RecordProcessArguments(int argc, const char* const* argv);
