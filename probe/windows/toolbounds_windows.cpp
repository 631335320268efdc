#include "toolbounds.h"

#include "tooljob.h"

#include <QProcess>

#include <qt_windows.h>

using namespace Qt::StringLiterals;

struct ToolBounds::Private
{
    explicit Private(QProcess &tool)
        : process(tool)
    { }

    QProcess &process;
    ToolJob job;
    // Wine on a busy machine now and then fails to create a process with an internal error (seen:
    // about one start in 2,000). Such a start is made again, a few times at most, rather than
    // reported as a tool that cannot start.
    int restartsLeft = 3;
};

ToolBounds::ToolBounds(QProcess &process, const QString &)
    : d(std::make_unique<Private>(process))
{
    d->job.prepare(process);
}

ToolBounds::~ToolBounds() = default;

QString ToolBounds::start()
{
    // The tool runs in its job or not at all.
    if (!d->job.isReady())
        return u"no job object for it: "_s + qt_error_string(int(d->job.error()));
    d->process.start();
    return {};
}

QStringList ToolBounds::toolStarted()
{
    return {};
}

QString ToolBounds::startError() const
{
    // A start that the job could not prepare was refused for the job's reason.
    const unsigned long jobError = d->job.startError();
    return jobError != 0 ? u"no job object for it: "_s + qt_error_string(int(jobError)) : d->process.errorString();
}

bool ToolBounds::startAgain(const QString &error)
{
    if (d->restartsLeft <= 0 || !error.endsWith(qt_error_string(ERROR_INTERNAL_ERROR)))
        return false;
    --d->restartsLeft;
    return true;
}

bool ToolBounds::toolHasEnded() const
{
    const qint64 pid = d->process.processId();
    if (pid <= 0)
        return false;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return false;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

bool ToolBounds::askToEnd()
{
    // A console tool has no gentler way to be asked to end.
    return false;
}

void ToolBounds::kill()
{
    d->job.terminate();
}

void ToolBounds::endLeftovers()
{
    // Whatever the tool started ends with the run, also when the tool itself has ended by then.
    d->job.terminate();
}
