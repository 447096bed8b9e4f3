#pragma once

#include "operations/card_check.h"
#include "operations/info_report.h"

class Gui;

// The quick part of the Info button's report, printed into the window's
// console; what it found decides whether the card is read as well, carrying
// on from `session` (quelpa::info_report).
quelpa::InfoReport runInfoReport(Gui& gui, quelpa::InfoSession& session);

// The look at the reader and the card before Dump or Flash asks for a file,
// its lines printed into the window's console.
quelpa::CardCheck runCardCheck(Gui& gui);
