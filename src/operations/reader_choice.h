#pragma once
// Which reader/writer a run talks to. With several attached, nothing is
// guessed: a run that was not told which one (--device, QUELPA_DEVICE, the
// window's choice) refuses and lists them. Every run names the reader it
// uses, by its mount and label, since two readers may give the same
// identity. Each operation calls find_reader where it looks for the device.

#include <string>
#include <vector>

#include "device/discovery.h"
#include "operations/reporter.h"

namespace quelpa {

enum class ReaderSearch {
    Found,   // device_root() names it; a line named it
    Missing, // no reader answers; the caller says so in its own words
    Several, // several are attached and none was chosen; listed
    Denied,  // a reader is there, but this user may not open it; said
    Busy,    // another program holds the reader (it may not answer meanwhile); said
};

// The reader as the messages name it: "MOUNT (LABEL)".
std::string reader_name(const std::string& root, const std::string& label);

// With several readers attached (label "PCE..."/"GEN...") reports them and
// refuses; otherwise finds the device (find_device("PCE")) and names it in
// one line. When none answers because this user may not open one, says that
// a reader is at its mount and the permission is missing. When none answers
// because another program holds a reader (its commands' replies hide the
// identity meanwhile), says that once, as a run that found it would, and
// nothing else: with wait_for_reader() set it waits for the reader and looks
// again. Sends nothing.
// `name_it` false: the run's first part named the reader already.
ReaderSearch find_reader(Reporter& r, bool name_it = true);

// The same refusal for a run that finds its device otherwise (the firmware
// update): true when several readers are attached and none was chosen,
// after listing them.
bool several_readers(Reporter& r);

// When no reader answered: says so once if another program holds one of the
// attached readers, and returns true. Sends nothing.
bool report_busy_reader(Reporter& r);

// Reports every attached reader this user may not open; their number.
int report_denied_readers(Reporter& r);

} // namespace quelpa
