#include "toolbounds.h"

#include "confinedchild.h"
#include "confinement.h"
#include "confinementaccount.h"
#include "runpaths.h"
#include "toolenvironment.h"

#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

struct ToolBounds::Private
{
    explicit Private(QProcess &tool)
        : process(tool)
    { }

    void signalGroup(int signal) const
    {
        if (toolGroup > 0)
            ::kill(-pid_t(toolGroup), signal);
    }

    void release()
    {
        paths.reset();
        account.reset();
    }

    QProcess &process;
    // The tool leads a group of its own; its id stays known after the tool itself has gone.
    qint64 toolGroup = 0;
    // What the confined tool may read, ready before the child needs it, and the child's account of
    // the layers applied; both hold descriptors, let go of once the tool has started.
    std::unique_ptr<RunPaths> paths;
    std::unique_ptr<ConfinementAccount> account;
};

ToolBounds::ToolBounds(QProcess &process, const QString &mediaPath)
    : d(std::make_unique<Private>(process))
{
    d->paths = std::make_unique<RunPaths>(process.program(), mediaPath);
    d->account = std::make_unique<ConfinementAccount>();
    // What the child is handed, made here: between fork and exec it may only read.
    const Confinement *confinement = &Confinement::prepared();
    const RunPaths *paths = d->paths.get();
    const int accountFd = d->account->writer();
    const pid_t quorvel = ::getpid();
    process.setProcessEnvironment(toolEnvironment());
    process.setChildProcessModifier([=] { confineChild(*confinement, *paths, accountFd, quorvel); });
}

ToolBounds::~ToolBounds() = default;

QString ToolBounds::start()
{
    d->process.start();
    d->toolGroup = d->process.processId();
    return {};
}

QStringList ToolBounds::toolStarted()
{
    // Once the tool runs, the child has named every layer.
    QStringList layers = d->account ? d->account->read() : QStringList();
    d->release();
    if (qEnvironmentVariable("QUORVEL_VERBOSE") == u"1")
        std::fprintf(stderr, "Quorvel: the probe tool %s runs under: %s\n", qPrintable(d->process.program()),
                     qPrintable(layers.join(u", ")));
    return layers;
}

QString ToolBounds::startError() const
{
    return d->process.errorString();
}

bool ToolBounds::startAgain(const QString &)
{
    return false;
}

bool ToolBounds::toolHasEnded() const
{
    const qint64 pid = d->process.processId();
    if (pid <= 0)
        return false;
    // WNOWAIT leaves the process for QProcess to collect; one it has collected has ended too.
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid_t(pid);
}

bool ToolBounds::askToEnd()
{
    d->signalGroup(SIGTERM);
    return true;
}

void ToolBounds::kill()
{
    d->signalGroup(SIGKILL);
}

void ToolBounds::endLeftovers()
{
    d->release();
    // A group without members is no fault.
    d->signalGroup(SIGKILL);
    // Once the group is empty its id may be handed out again: it is not signalled twice.
    if (d->process.state() == QProcess::NotRunning)
        d->toolGroup = 0;
}
