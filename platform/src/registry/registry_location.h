// Where the registry file lives, for messages that tell the user.
#pragma once

#include <string>

// The file's full path; empty when no home folder is known.
std::string RegistryFileLocation();
