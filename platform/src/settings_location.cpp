/*
 * Settings live in the registry file, so both share one path.
 */
#include "platform_services.h"
#include "registry_location.h"

std::string SettingsFileLocation() { return RegistryFileLocation(); }
