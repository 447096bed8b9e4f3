#pragma once
// After a failed discovery: names every reader/writer that is attached but
// not mounted, and the command that mounts it as the user. Discovery itself
// never counts such a volume as a device.

#include "operations/reporter.h"

namespace quelpa {

// Shows, for each unmounted reader/writer of platform::current(), `attached`
// followed by the device and its label, then `mount_with` followed by the
// mount command. Both texts are marked with QT_TRANSLATE_NOOP under the
// caller's context. Returns how many it named.
int report_unmounted(Reporter& r, const char* attached, const char* mount_with);

} // namespace quelpa
