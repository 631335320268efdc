#include "terminationsignals.h"

#include <QApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
constexpr std::array HandledSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe from the signal handler to the event loop: read end, write end.
std::array<int, 2> wakeUp{-1, -1};

void onSignal(int)
{
    // Only async-signal-safe calls here. A full pipe already holds a wake-up.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUp[1], &byte, 1);
    errno = savedErrno;
}

// What each signal did before; a signal that was ignored when the program started (nohup) stays
// ignored.
std::array<struct sigaction, HandledSignals.size()> previous{};

void takeSignals()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < HandledSignals.size(); ++i) {
        ::sigaction(HandledSignals[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN)
            ::sigaction(HandledSignals[i], &action, nullptr);
    }
}

void giveSignalsBack()
{
    for (std::size_t i = 0; i < HandledSignals.size(); ++i)
        ::sigaction(HandledSignals[i], &previous[i], nullptr);
}
#endif

} // namespace

TerminationSignals::TerminationSignals()
{
#ifdef Q_OS_UNIX
    if (::pipe(wakeUp.data()) != 0)
        return;
    for (const int fd : wakeUp) {
        // The probe tool and what it starts must not inherit the pipe; the handler must never block.
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::quit);
    takeSignals();
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    if (!m_notifier)
        return;
    giveSignalsBack();
    delete m_notifier;
    for (int &fd : wakeUp) {
        ::close(fd);
        fd = -1;
    }
#endif
}

void TerminationSignals::quit()
{
#ifdef Q_OS_UNIX
    std::array<char, 64> drained;
    while (::read(wakeUp[0], drained.data(), drained.size()) > 0) { }
#endif
    // Each window ends what it has going (a dialog its loop, the main window its probe), then the
    // program's event loop ends.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}
