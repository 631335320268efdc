#include "reporttext.h"

#include "probeoutput.h"
#include "reportcut.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MiB = qsizetype(1024) * 1024;

void appendLine(QString &text, const QString &line)
{
    if (!text.endsWith(u'\n'))
        text += u'\n';
    text += line;
}

// Stands after a report whose output reached the limit, so that nobody takes it for whole.
QString outputCutNotice()
{
    return QCoreApplication::translate("RunReport",
                                       "[Output cut at %1 MiB: the rest of the tool's output was not read.]")
        .arg(ProbeOutput::Limit / MiB);
}

// Stands after the report of a run that the person stopped.
QString stoppedNotice()
{
    return QCoreApplication::translate("RunReport", "[Probe stopped: the tool was ended before it had finished.]");
}

// Stands after the report of a tool that ended by a signal or an exception of its own: a parser
// that crashed, or the tool past its memory limit.
QString crashNotice(int code)
{
#ifdef Q_OS_WIN
    const QString how = QCoreApplication::translate("RunReport", "exception 0x%1")
                            .arg(QString::number(uint(code), 16).toUpper().rightJustified(8, u'0'));
#else
    const QString how = QCoreApplication::translate("RunReport", "signal %1").arg(code);
#endif
    return QCoreApplication::translate("RunReport", "[The probe tool crashed (%1): the report may be incomplete.]")
        .arg(how);
}

QString startFailure(const QString &toolPath, const QString &reason)
{
    return QCoreApplication::translate("RunReport", "cannot start the probe tool %1: %2")
        .arg(QDir::toNativeSeparators(toolPath), reason);
}

} // namespace

QString progressText(const QString &path, qsizetype number, qsizetype total)
{
    QString text = QCoreApplication::translate("RunReport", "Probing %1").arg(path) + u'\n';
    if (total > 1)
        text += QCoreApplication::translate("RunReport", "file %1 of %2").arg(number).arg(total) + u'\n';
    return text + QCoreApplication::translate("RunReport", "Esc or the Stop button stops the probe.");
}

RunReport runReport(const QString &path, const QString &toolPath, const ProbeRun::Result &result)
{
    if (!result.startError.isEmpty()) {
        // Where the report would be, a tool that cannot start says so: the path to probe, an empty
        // line, and what failed in the system's own words.
        QString line = startFailure(toolPath, result.startError);
        line[0] = line[0].toUpper();
        return {path + u"\n\n" + line, ReportState::NotStarted,
                QCoreApplication::translate("RunReport", "Quorvel: %1").arg(startFailure(toolPath, result.startError))
                    + u'\n'};
    }
    // The report usually ends with a line break of its own.
    QString text = path + u"\n\n" + cutReport(result.output.text());
    if (result.output.isFull())
        appendLine(text, outputCutNotice());
    ReportState state = ReportState::Reported;
    if (result.outcome == ProbeRun::Outcome::Stopped) {
        appendLine(text, stoppedNotice());
        state = ReportState::Stopped;
    } else if (result.outcome == ProbeRun::Outcome::Crashed) {
        appendLine(text, crashNotice(result.crashCode));
        state = ReportState::Crashed;
    }
    return {text, state, QString()};
}

QString notProbedText(const QString &path)
{
    return path + u"\n\n"
        + QCoreApplication::translate("RunReport", "[Not probed: the probe was stopped before this file's turn.]");
}

QString notProbedNote(const QStringList &paths)
{
    const QString count = paths.size() == 1
        ? QCoreApplication::translate("RunReport", "[1 file was not probed, as the probe was stopped before it:]")
        : QCoreApplication::translate("RunReport", "[%1 files were not probed, as the probe was stopped before them:]")
              .arg(paths.size());
    return count + u'\n' + paths.join(u'\n');
}
