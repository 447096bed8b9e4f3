#pragma once

class Gui;

// The Info button's report, printed into the window's console.
void runInfoReport(Gui& gui);
