#pragma once

#include <QObject>

class QSocketNotifier;

// While it lives, SIGTERM, SIGINT and SIGHUP (a session that ends, kill, Ctrl+C in a terminal) end
// the program as closing its windows does: a probe in progress ends with its tool, and nothing is
// left running. The signal handler only writes to a pipe; the rest happens in the event loop.
// Only Unix systems end programs with these signals; elsewhere it does nothing.
class TerminationSignals : public QObject
{
public:
    TerminationSignals();
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

private:
    void quit();

    QSocketNotifier *m_notifier = nullptr;
};
