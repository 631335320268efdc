#include "proberun.h"

#include "toolbounds.h"

#include <QProcess>
#include <QStringList>

namespace {

// How long a tool asked to end may take before it is killed. FFmpeg ends at once on the
// request, except where it is blocked, for instance opening a named pipe that has no writer.
constexpr int EndGracePeriodMs = 500;
// How long a killed tool may take to be gone before the run is over without it.
constexpr int KilledToolReapMs = 3000;

// Where the processes of runs that are over go while the system holds them after their kill:
// deleting a QProcess waits for its process, which would hold up whoever deletes it. They are
// deleted once they have ended; those still held when the program exits are left to the system.
QObject *heldToolKeeper()
{
    static auto *keeper = new QObject; // never deleted, so that nothing waits at exit
    return keeper;
}

using namespace Qt::StringLiterals;

} // namespace

ProbeRun::ProbeRun(const QString &toolPath, const QString &mediaPath, QObject *parent)
    : QObject(parent)
    , m_process(new QProcess(this))
{
    m_process->setProgram(toolPath);
    m_process->setArguments({u"-i"_s, mediaPath});
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_bounds = std::make_unique<ToolBounds>(*m_process, mediaPath);
    m_graceTimer.setSingleShot(true);
    m_graceTimer.setInterval(EndGracePeriodMs);
    m_reapTimer.setSingleShot(true);
    m_reapTimer.setInterval(KilledToolReapMs);
    connect(&m_graceTimer, &QTimer::timeout, this, &ProbeRun::killTool);
    connect(&m_reapTimer, &QTimer::timeout, this, &ProbeRun::finish);
    connect(m_process, &QProcess::started, this, [this] { m_result.confinement = m_bounds->toolStarted(); });
    connect(m_process, &QProcess::readyRead, this, &ProbeRun::collect);
    connect(m_process, &QProcess::finished, this, &ProbeRun::toolEnded);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            startFailed();
    });
}

ProbeRun::~ProbeRun()
{
    if (m_process->state() != QProcess::NotRunning) {
        killTool();
        disconnect(m_process, nullptr, this, nullptr);
        m_process->setParent(heldToolKeeper());
        connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
    }
    m_bounds->endLeftovers();
}

void ProbeRun::start()
{
    if (m_finished || m_result.outcome == Outcome::Stopped)
        return;
    if (const QString refusal = m_bounds->start(); !refusal.isEmpty()) {
        m_result.outcome = Outcome::CouldNotStart;
        m_result.startError = refusal;
        finish();
    }
}

void ProbeRun::stop()
{
    if (m_finished || m_result.outcome == Outcome::Stopped)
        return;
    // A tool that has ended of its own finished its report, also where the run has not heard of
    // its end yet: there is nothing to stop, and the end comes as usual.
    if (m_process->state() != QProcess::NotRunning && m_bounds->toolHasEnded())
        return;
    m_result.outcome = Outcome::Stopped;
    // Between a refused start and the next there is no tool to end.
    if (m_process->state() == QProcess::NotRunning) {
        finish();
        return;
    }
    killTool();
}

void ProbeRun::collect()
{
    if (!m_result.output.append(m_process->readAll()))
        askToolToEnd();
}

void ProbeRun::toolEnded()
{
    // The tail the tool wrote just before it ended.
    collect();
    if (!m_ending && m_process->exitStatus() == QProcess::CrashExit) {
        m_result.outcome = Outcome::Crashed;
        m_result.crashCode = m_process->exitCode();
    }
    finish();
}

void ProbeRun::startFailed()
{
    const QString reason = m_bounds->startError();
    if (m_result.outcome != Outcome::Stopped && m_bounds->startAgain(reason)) {
        QMetaObject::invokeMethod(this, &ProbeRun::start, Qt::QueuedConnection);
        return;
    }
    m_result.startError = reason;
    // A stop that came first stays what ended the run.
    if (m_result.outcome != Outcome::Stopped)
        m_result.outcome = Outcome::CouldNotStart;
    finish();
}

// For a tool whose output is no longer wanted: it gets a moment to end by itself.
void ProbeRun::askToolToEnd()
{
    if (m_ending)
        return;
    m_ending = true;
    // A closed pipe also stops a tool that writes.
    m_process->closeReadChannel(QProcess::StandardOutput);
    if (m_bounds->askToEnd())
        m_graceTimer.start();
    else
        killTool();
}

void ProbeRun::killTool()
{
    m_ending = true;
    m_graceTimer.stop();
    // What the tool printed before it was killed is still in the pipe; it is read once the tool
    // is gone.
    m_bounds->kill();
    m_process->kill();
    if (!m_finished && !m_reapTimer.isActive())
        m_reapTimer.start();
}

void ProbeRun::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_graceTimer.stop();
    m_reapTimer.stop();
    m_bounds->endLeftovers();
    // Announced from the event loop, never from inside start() or stop(), so that the caller's
    // state is settled when it hears of the end.
    QMetaObject::invokeMethod(this, &ProbeRun::finished, Qt::QueuedConnection);
}
