#pragma once

#include "probeoutput.h"

#include <QEventLoop>
#include <QProcess>
#include <QString>

#include <memory>

#ifdef Q_OS_LINUX
#include "confinement.h"
#endif
#ifdef Q_OS_WIN
#include "windows/tooljob.h"
#endif

// One run of the probe tool on one file. The tool gets exactly "-i" and the path as its two
// arguments, its standard output and error merged, standard input from the null device. While it
// runs, the caller's event loop keeps going; whatever ends the run, the tool (and anything it
// started) has ended when wait() returns. On Linux the tool runs confined (see confinement.h); on
// Windows it runs in a job object (see windows/tooljob.h).
class ProbeRun
{
public:
    ProbeRun(const QString &toolPath, const QString &mediaPath);
    ~ProbeRun();

    ProbeRun(const ProbeRun &) = delete;
    ProbeRun &operator=(const ProbeRun &) = delete;

    // False when the tool cannot be started (missing, not executable, ...); startError() then
    // says why.
    bool start();
    QString startError() const { return m_startError; }

    // Returns when the tool has ended, its output has reached ProbeOutput::Limit, stop() was
    // called, or the application is quitting. Whatever the tool printed until then is kept.
    const ProbeOutput &wait();

    // Ends the run early; takes effect in wait(), which then ends the tool's group at once and
    // keeps what the tool had printed until then.
    void stop();
    bool wasStopped() const { return m_stopRequested; }

private:
    void collect();
    void endTool();

    QProcess m_process;
    QString m_startError;
    QEventLoop m_loop;
    ProbeOutput m_output;
    qint64 m_toolGroup = 0;
#ifdef Q_OS_WIN
    ToolJob m_job;
#endif
    bool m_stopRequested = false;
#ifdef Q_OS_LINUX
    // What the confined tool may read, ready before the child needs it.
    std::unique_ptr<Confinement::RunPaths> m_confinedPaths;
#endif
};
