#pragma once
// The libraries the window runs with, for About: one line each, "NAME
// VERSION (LICENCE)", the versions those the program runs with.

#include <QString>

QString libraryList();
