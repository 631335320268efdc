#pragma once

#include "proberun.h"

#include <QString>
#include <QStringList>

// What happened to a file of a request, as far as it has come.
enum class ReportState {
    // Its turn has not come yet.
    Waiting,
    // The tool runs on it now.
    Probing,
    // The tool ran on it, and was neither stopped nor crashed.
    Reported,
    // The tool could not be started for it.
    NotStarted,
    // The tool ended by a signal or an exception of its own.
    Crashed,
    // The person stopped the tool before it had finished.
    Stopped,
    // The request was stopped before its turn.
    NotProbed,
};

// What the report area says about a run: while it goes, and once it is over.
struct RunReport
{
    // The path, an empty line and the cut report with its notices, or, where the tool could not
    // be started, the path, an empty line and why.
    QString text;
    // How the run ended: Reported, NotStarted, Crashed or Stopped.
    ReportState state = ReportState::NotStarted;
    // For whoever started the program from a terminal, where the tool could not be started.
    QString terminalLine;
};

// What the report area shows while a file is probed, the number-th of total files.
QString progressText(const QString &path, qsizetype number, qsizetype total);

// The report of the run of the tool at toolPath on path.
RunReport runReport(const QString &path, const QString &toolPath, const ProbeRun::Result &result);

// What stands for a file whose turn never came, as the request was stopped before it.
QString notProbedText(const QString &path);

// What stands below the report shown at the end of a request that was stopped before the files
// at paths: how many there are, and which.
QString notProbedNote(const QStringList &paths);
