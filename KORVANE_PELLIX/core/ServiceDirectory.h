#pragma once

#include <filesystem>

/// Points this process at the demo service whose files are in `directory` (the service's
/// --data-dir): its "root.der" becomes the pinned certificate "certificates/demo-service-root.der"
/// and its "vexaapi.plist" the service configuration, through the bundle's resource overrides;
/// the bundle itself is never written. Its "evidence-key.pem", when there, signs the eKYC
/// framework's evidence from then on. The device also trusts that root as one of its system's. Call it before the
/// configuration is first read (it is read once per process). False, with an ERROR line, when a file is missing or
/// unreadable, the certificate is not one, or the list is not a dictionary.
bool useServiceDirectory(const std::filesystem::path& directory);
