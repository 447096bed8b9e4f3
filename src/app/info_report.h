#pragma once

#include "operations/info_report.h"

class Gui;

// The quick part of the Info button's report, printed into the window's
// console; what it found decides whether the card is read as well.
quelpa::InfoReport runInfoReport(Gui& gui);
