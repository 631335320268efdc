#pragma once

#include "probeoutput.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QProcess;
class ToolBounds;

// One run of the probe tool on one file. The tool gets exactly "-i" and the path as its two
// arguments, its standard output and error merged, standard input from the null device. Nothing
// here waits: start() returns at once, and finished() follows once, whatever ends the run, also
// when the tool cannot be started. By then the tool and anything it started have been ended; a tool
// that the system holds after it was killed (an uninterruptible wait on a network file system) is
// left to end in the background, and the run is over without it. The tool runs within bounds that
// depend on the system (see toolbounds.h): confined on Linux, in a job object on Windows.
class ProbeRun : public QObject
{
    Q_OBJECT

public:
    // How a run ended.
    enum class Outcome {
        // The tool ended of its own, whatever its exit code, or was ended by the run once it had
        // printed all that the output holds.
        Finished,
        // The tool ended of its own by a signal (Linux) or an exception (Windows): crashCode says
        // which. A tool that the run ended is no crash.
        Crashed,
        // Ended early by stop().
        Stopped,
        // The tool could not be started: startError says why.
        CouldNotStart,
    };
    Q_ENUM(Outcome)

    struct Result
    {
        Outcome outcome = Outcome::Finished;
        // Whatever the tool printed, up to ProbeOutput::Limit.
        ProbeOutput output;
        // The signal or exception that a crashed tool ended by; 0 otherwise.
        int crashCode = 0;
        // Why the tool could not be started (missing, not executable, ...); empty where it was.
        // Also set where stop() came first and the start failed after it: the outcome is Stopped.
        QString startError;
        // The layers of confinement the tool was started under, in the order the child put them
        // in place, as it told (Linux); empty where the tool did not start.
        QStringList confinement;
    };

    ProbeRun(const QString &toolPath, const QString &mediaPath, QObject *parent = nullptr);
    ~ProbeRun() override;

    ProbeRun(const ProbeRun &) = delete;
    ProbeRun &operator=(const ProbeRun &) = delete;

    void start();
    // Ends the run early: the tool and what it started are killed at once, and what the tool
    // printed until then is kept.
    void stop();

    const Result &result() const { return m_result; }
    // Hands the result over, so that its memory goes with the caller's copy.
    Result takeResult() { return std::move(m_result); }

signals:
    void finished();

private:
    void collect();
    void toolEnded();
    void startFailed();
    void askToolToEnd();
    void killTool();
    void finish();

    QProcess *m_process;
    std::unique_ptr<ToolBounds> m_bounds;
    Result m_result;
    // Set once the run has ended the tool itself, rather than the tool ending of its own.
    bool m_ending = false;
    bool m_finished = false;
    // From the request to end until the kill, and from the kill until the run stops waiting.
    QTimer m_graceTimer;
    QTimer m_reapTimer;
};
