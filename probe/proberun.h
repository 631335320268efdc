#pragma once

#include "probeoutput.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

#ifdef Q_OS_LINUX
#include "confinement.h"
#include "confinementaccount.h"
#endif
#ifdef Q_OS_WIN
#include "windows/tooljob.h"
#endif

class QProcess;

// One run of the probe tool on one file. The tool gets exactly "-i" and the path as its two
// arguments, its standard output and error merged, standard input from the null device. Nothing
// here waits: start() returns at once, and finished() follows once, whatever ends the run, also
// when the tool cannot be started. By then the tool and anything it started have been ended; a tool
// that the system holds after it was killed (an uninterruptible wait on a network file system) is
// left to end in the background, and the run is over without it. On Linux the tool runs confined
// (see confinement.h); on Windows it runs in a job object (see windows/tooljob.h).
class ProbeRun : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        // Whatever the tool printed, up to ProbeOutput::Limit.
        ProbeOutput output;
        // Why the tool could not be started (missing, not executable, ...); empty when it was.
        QString startError;
        // Ended early by stop().
        bool stopped = false;
        // Whether the tool ended of its own by a signal (Linux) or an exception (Windows), and
        // which; a tool that the run ended is no crash.
        bool crashed = false;
        int crashCode = 0;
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
    void askToolToEnd();
    void killTool();
    void killLeftovers();
    void finish();

    QProcess *m_process;
    Result m_result;
    qint64 m_toolGroup = 0;
    // Set once the run has ended the tool itself, rather than the tool ending of its own.
    bool m_ending = false;
    bool m_finished = false;
#ifdef Q_OS_WIN
    // Wine on a busy machine now and then fails to create a process with an internal error (seen:
    // about one start in 2,000). Such a start is made again, a few times at most, rather than
    // reported as a tool that cannot start.
    int m_restartsLeft = 3;
#endif
    // From the request to end until the kill, and from the kill until the run stops waiting.
    QTimer m_graceTimer;
    QTimer m_reapTimer;
#ifdef Q_OS_WIN
    ToolJob m_job;
#endif
#ifdef Q_OS_LINUX
    // What the confined tool may read, ready before the child needs it, and the child's account of
    // the layers applied; both hold descriptors, let go of once the tool has started.
    std::unique_ptr<Confinement::RunPaths> m_confinedPaths;
    std::unique_ptr<ConfinementAccount> m_confinementAccount;
    void releaseConfinement();
#endif
};
