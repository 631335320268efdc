#include "proberun.h"

#include <QScopeGuard>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include "confinement.h"

#include <sys/prctl.h>
#endif

namespace {

// How long a tool asked to end may take before it is killed. FFmpeg ends at once on the
// request, except where it is blocked, for instance opening a named pipe that has no writer.
constexpr int EndGracePeriodMs = 500;
constexpr int KilledToolReapMs = 5000;

#ifdef Q_OS_UNIX
void signalToolGroup(qint64 pid, int signal)
{
    if (pid > 0)
        ::kill(-pid_t(pid), signal);
}
#endif

using namespace Qt::StringLiterals;

} // namespace

ProbeRun::ProbeRun(const QString &toolPath, const QString &mediaPath)
{
    m_process.setProgram(toolPath);
    m_process.setArguments({u"-i"_s, mediaPath});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
#ifdef Q_OS_LINUX
    const Confinement *confinement = &Confinement::prepared();
    m_confinedPaths = std::make_unique<Confinement::RunPaths>(toolPath, mediaPath);
    const Confinement::RunPaths *paths = m_confinedPaths.get();
    const pid_t parent = ::getpid();
    m_process.setProcessEnvironment(toolEnvironment());
#endif
    m_process.setChildProcessModifier([=] {
        // A session of its own: no controlling terminal to type into or read from, and a group
        // of its own, which lets us end the tool together with anything it starts.
        ::setsid();
#ifdef Q_OS_LINUX
        // The tool ends with us, also when we are killed or crash. Should we have gone before
        // the request took effect, the tool is not started.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        // Qt leaves our other descriptors open in the child. Marking them close-on-exec (rather
        // than closing them here) keeps QProcess's own start-up report pipe working. Systems
        // without close_range would have to walk the open descriptors (/dev/fd, or up to the
        // descriptor limit) and set FD_CLOEXEC on each.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        confinement->apply(*paths);
#endif
    });
#endif
#ifdef Q_OS_WIN
    m_job.prepare(m_process);
#endif
    QObject::connect(&m_process, &QProcess::readyRead, &m_loop, [this] { collect(); });
    QObject::connect(&m_process, &QProcess::finished, &m_loop, &QEventLoop::quit);
}

ProbeRun::~ProbeRun()
{
    endTool();
}

bool ProbeRun::start()
{
#ifdef Q_OS_WIN
    // The tool runs in its job or not at all.
    if (!m_job.isReady()) {
        m_startError = u"no job object for it: "_s + qt_error_string(int(m_job.error()));
        return false;
    }
#endif
    m_process.start();
    const bool started = m_process.waitForStarted();
    if (!started)
        m_startError = m_process.errorString();
    // The tool leads a group of its own; its id stays known after the tool itself has gone.
    m_toolGroup = m_process.processId();
    return started;
}

const ProbeOutput &ProbeRun::wait()
{
    if (m_process.state() == QProcess::Running && !m_stopRequested && !m_output.isFull())
        m_loop.exec();
    if (m_process.state() == QProcess::NotRunning)
        collect(); // the tail the tool wrote just before it ended
    endTool();
    return m_output;
}

void ProbeRun::stop()
{
    m_stopRequested = true;
    m_loop.quit();
}

void ProbeRun::collect()
{
    if (!m_output.append(m_process.readAll()))
        m_loop.quit();
}

void ProbeRun::endTool()
{
#ifdef Q_OS_UNIX
    // Whatever the tool started and left behind ends with the run, also when the tool itself has
    // ended by then. A group without members is no fault.
    const auto killLeftovers = qScopeGuard([this] {
        signalToolGroup(m_toolGroup, SIGKILL);
        // Once the group is empty its id may be handed out again: it is not signalled twice.
        if (m_process.state() == QProcess::NotRunning)
            m_toolGroup = 0;
    });
#endif
#ifdef Q_OS_WIN
    // Whatever the tool started and left behind ends with the run, also when the tool itself has
    // ended by then.
    const auto killLeftovers = qScopeGuard([this] { m_job.terminate(); });
#endif
    if (m_process.state() == QProcess::NotRunning)
        return;
    if (m_stopRequested) {
        // Asked to stop, the tool gets no time to finish. What it printed before it was killed is
        // still in the pipe; it is read once the tool is gone.
#ifdef Q_OS_UNIX
        signalToolGroup(m_toolGroup, SIGKILL);
#else
        m_process.kill();
#endif
        m_process.waitForFinished(KilledToolReapMs);
        collect();
        return;
    }
    // What it prints from now on is not wanted; a closed pipe also stops a tool that writes.
    m_process.closeReadChannel(QProcess::StandardOutput);
#ifdef Q_OS_UNIX
    signalToolGroup(m_toolGroup, SIGTERM);
    m_process.waitForFinished(EndGracePeriodMs);
    signalToolGroup(m_toolGroup, SIGKILL);
#else
    // A console tool has no gentler way to be asked to end.
    m_job.terminate();
    m_process.kill();
#endif
    m_process.waitForFinished(KilledToolReapMs);
}
