#pragma once

#include <QProcessEnvironment>

// The environment the tool starts with: the program search path, the language and locale, the time
// zone, and nothing else of ours, which may hold tokens and passwords that the tool has no use
// for and would publish to every program of the user through its /proc entry.
QProcessEnvironment toolEnvironment(const QProcessEnvironment &ours = QProcessEnvironment::systemEnvironment());
