#pragma once

#include "proberun.h"

#include <QString>

// What the report area says about a run: while it goes, and once it is over.
struct RunReport
{
    // The path, an empty line and the cut report with its notices, or, where the tool could not
    // be started, the path, an empty line and why.
    QString text;
    // Whether the tool was started, so that the report is one of the file.
    bool toolStarted = false;
    // For whoever started the program from a terminal, where the tool could not be started.
    QString terminalLine;
};

// What the report area shows while a file is probed, the number-th of total files.
QString progressText(const QString &path, qsizetype number, qsizetype total);

// The report of the run of the tool at toolPath on path.
RunReport runReport(const QString &path, const QString &toolPath, const ProbeRun::Result &result);
