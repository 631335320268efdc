#include "proberun.h"

#include <QProcess>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <array>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#endif
#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

// How long a tool asked to end may take before it is killed. FFmpeg ends at once on the
// request, except where it is blocked, for instance opening a named pipe that has no writer.
constexpr int EndGracePeriodMs = 500;
// How long a killed tool may take to be gone before the run is over without it.
constexpr int KilledToolReapMs = 3000;

#ifdef Q_OS_WIN
bool isInternalError(const QString &startError)
{
    return startError.endsWith(qt_error_string(ERROR_INTERNAL_ERROR));
}
#endif

// Whether the tool's process has ended, asked without waiting. QProcess hears of the end from the
// event loop, so a tool may have ended a while before the run learns of it.
bool hasEnded(qint64 pid)
{
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return false;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
#else
    // WNOWAIT leaves the process for QProcess to collect; one it has collected has ended too.
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid_t(pid);
#endif
}

#ifdef Q_OS_UNIX
void signalToolGroup(qint64 pid, int signal)
{
    if (pid > 0)
        ::kill(-pid_t(pid), signal);
}
#endif

// Where the processes of runs that are over go while the system holds them after their kill:
// deleting a QProcess waits for its process, which would hold up whoever deletes it. They are
// deleted once they have ended; those still held when the program exits are left to the system.
QObject *heldToolKeeper()
{
    static auto *keeper = new QObject; // never deleted, so that nothing waits at exit
    return keeper;
}

#ifdef Q_OS_LINUX
// The number a name of /proc/self/fd stands for, or -1 for "." and "..".
int descriptorNamed(const char *name) noexcept
{
    int fd = 0;
    for (const char *digit = name; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9')
            return -1;
        fd = fd * 10 + (*digit - '0');
    }
    return name[0] == '\0' ? -1 : fd;
}

// Marks every descriptor above the standard streams close-on-exec, so that the tool inherits none
// of ours. Kernels before 5.11 refuse close_range's flag (before 5.9 the call itself); there each
// descriptor that /proc lists is marked by itself. Only system calls, on a small buffer of the
// stack, as between fork and exec. False, with errno set, where neither way works.
bool markDescriptorsCloseOnExec() noexcept
{
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return true;
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    alignas(dirent64) std::array<char, 512> entries{};
    ssize_t length = 0;
    bool marked = true;
    while (marked && (length = ::getdents64(folder, entries.data(), entries.size())) > 0) {
        for (ssize_t offset = 0; marked && offset < length;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(entries.data() + offset);
            offset += entry->d_reclen;
            const int fd = descriptorNamed(entry->d_name);
            marked = fd <= STDERR_FILENO || ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
        }
    }
    const int error = errno;
    ::close(folder);
    errno = error;
    return marked && length == 0;
}
#endif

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
#ifdef Q_OS_UNIX
#ifdef Q_OS_LINUX
    const Confinement *confinement = &Confinement::prepared();
    m_confinedPaths = std::make_unique<Confinement::RunPaths>(toolPath, mediaPath);
    const Confinement::RunPaths *paths = m_confinedPaths.get();
    m_confinementAccount = std::make_unique<ConfinementAccount>();
    const int accountFd = m_confinementAccount->writer();
    const pid_t quorvel = ::getpid();
    m_process->setProcessEnvironment(toolEnvironment());
#endif
    m_process->setChildProcessModifier([=] {
        // A session of its own: no controlling terminal to type into or read from, and a group
        // of its own, which lets us end the tool together with anything it starts.
        ::setsid();
#ifdef Q_OS_LINUX
        // The tool ends with us, also when we are killed or crash. Should we have gone before
        // the request took effect, the tool is not started.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            Confinement::refuseToStart("death signal", errno);
        if (::getppid() != quorvel)
            ::_exit(127);
        // Qt leaves our other descriptors open in the child. Marking them close-on-exec (rather
        // than closing them here) keeps QProcess's own start-up report pipe working.
        if (!markDescriptorsCloseOnExec())
            Confinement::refuseToStart("close-on-exec marks", errno);
        confinement->apply(*paths, accountFd);
#endif
    });
#endif
#ifdef Q_OS_WIN
    m_job.prepare(*m_process);
#endif
    m_graceTimer.setSingleShot(true);
    m_graceTimer.setInterval(EndGracePeriodMs);
    m_reapTimer.setSingleShot(true);
    m_reapTimer.setInterval(KilledToolReapMs);
    connect(&m_graceTimer, &QTimer::timeout, this, &ProbeRun::killTool);
    connect(&m_reapTimer, &QTimer::timeout, this, &ProbeRun::finish);
#ifdef Q_OS_LINUX
    // Once the tool runs, the child has named every layer.
    connect(m_process, &QProcess::started, this, [this] {
        m_result.confinement = m_confinementAccount->read();
        releaseConfinement();
        if (qEnvironmentVariable("QUORVEL_VERBOSE") == u"1")
            std::fprintf(stderr, "Quorvel: the probe tool %s runs under: %s\n", qPrintable(m_process->program()),
                         qPrintable(m_result.confinement.join(u", ")));
    });
#endif
    connect(m_process, &QProcess::readyRead, this, &ProbeRun::collect);
    connect(m_process, &QProcess::finished, this, &ProbeRun::toolEnded);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
#ifdef Q_OS_WIN
        // A start that the job could not prepare was refused for the job's reason.
        const unsigned long jobError = m_job.startError();
        const QString reason = jobError != 0 ? qt_error_string(int(jobError)) : m_process->errorString();
        if (m_restartsLeft > 0 && !m_result.stopped && isInternalError(reason)) {
            --m_restartsLeft;
            QMetaObject::invokeMethod(this, &ProbeRun::start, Qt::QueuedConnection);
            return;
        }
        m_result.startError = jobError != 0 ? u"no job object for it: "_s + reason : reason;
#else
        m_result.startError = m_process->errorString();
#endif
        finish();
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
    killLeftovers();
}

void ProbeRun::start()
{
    if (m_finished || m_result.stopped)
        return;
#ifdef Q_OS_WIN
    // The tool runs in its job or not at all.
    if (!m_job.isReady()) {
        m_result.startError = u"no job object for it: "_s + qt_error_string(int(m_job.error()));
        finish();
        return;
    }
#endif
    m_process->start();
    // The tool leads a group of its own; its id stays known after the tool itself has gone.
    m_toolGroup = m_process->processId();
}

void ProbeRun::stop()
{
    if (m_finished || m_result.stopped)
        return;
    // A tool that has ended of its own finished its report, also where the run has not heard of
    // its end yet: there is nothing to stop, and the end comes as usual.
    if (m_process->state() != QProcess::NotRunning && hasEnded(m_process->processId()))
        return;
    m_result.stopped = true;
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
        m_result.crashed = true;
        m_result.crashCode = m_process->exitCode();
    }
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
#ifdef Q_OS_UNIX
    signalToolGroup(m_toolGroup, SIGTERM);
    m_graceTimer.start();
#else
    // A console tool has no gentler way to be asked to end.
    killTool();
#endif
}

void ProbeRun::killTool()
{
    m_ending = true;
    m_graceTimer.stop();
    // What the tool printed before it was killed is still in the pipe; it is read once the tool
    // is gone.
#ifdef Q_OS_UNIX
    signalToolGroup(m_toolGroup, SIGKILL);
#else
    m_job.terminate();
#endif
    m_process->kill();
    if (!m_finished && !m_reapTimer.isActive())
        m_reapTimer.start();
}

void ProbeRun::killLeftovers()
{
    // Whatever the tool started and left behind ends with the run, also when the tool itself has
    // ended by then. A group without members is no fault.
#ifdef Q_OS_UNIX
    signalToolGroup(m_toolGroup, SIGKILL);
    // Once the group is empty its id may be handed out again: it is not signalled twice.
    if (m_process->state() == QProcess::NotRunning)
        m_toolGroup = 0;
#else
    m_job.terminate();
#endif
}

#ifdef Q_OS_LINUX
void ProbeRun::releaseConfinement()
{
    m_confinedPaths.reset();
    m_confinementAccount.reset();
}
#endif

void ProbeRun::finish()
{
    if (m_finished)
        return;
    m_finished = true;
#ifdef Q_OS_LINUX
    releaseConfinement();
#endif
    m_graceTimer.stop();
    m_reapTimer.stop();
    killLeftovers();
    // Announced from the event loop, never from inside start() or stop(), so that the caller's
    // state is settled when it hears of the end.
    QMetaObject::invokeMethod(this, &ProbeRun::finished, Qt::QueuedConnection);
}
