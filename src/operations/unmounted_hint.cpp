/*
 * Lists the attached volumes that are not mounted, each with the udisksctl command for its device,
 * escaped because a reporter's line may be HTML.
 */
#include "operations/unmounted_hint.h"

#include "device/platform/platform.h"
#include "romtools/html_text.h"

namespace quelpa {

int report_unmounted(Reporter& r, const char* attached, const char* mount_with) {
    const auto volumes = platform::current().unmounted_volumes();
    for (const platform::UnmountedVolume& v : volumes) {
        r.show(attached, html_escape(v.device + " (" + v.label + ")"));
        r.show(mount_with, html_escape("udisksctl mount -b " + v.device));
    }
    return static_cast<int>(volumes.size());
}

} // namespace quelpa
