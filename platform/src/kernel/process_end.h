// How the saver process ends, set up by its main() before anything else:
// SIGTERM, SIGINT and SIGHUP ask for an orderly close (see
// InstallShutdownSignals), SIGPIPE is ignored, and a lost X display ends the
// process with code 0.
#pragma once

void InstallProcessEndHandling();
