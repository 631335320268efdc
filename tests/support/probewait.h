#pragma once

#include "fakeprobefixture.h"
#include "mainwindow.h"
#include "proberun.h"

#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QTimer>

#include <functional>

// Generous: a slow, busy machine must pass. A run that hangs takes far longer, or forever.
constexpr int ProbesTimeoutMs = 60000;

// Does request (a call, a key, a command, a drop that starts probing) and waits until the window
// has probed what was asked for. False if nothing was probed within the time given.
inline bool probedAfter(MainWindow &window, const std::function<void()> &request, int timeoutMs = ProbesTimeoutMs)
{
    QSignalSpy finished(&window, &MainWindow::probesFinished);
    request();
    return !finished.isEmpty() || finished.wait(timeoutMs);
}

inline bool probed(MainWindow &window, const QString &path)
{
    return probedAfter(window, [&window, &path] { window.probeFile(path); });
}

// Runs act with the tool's process id as soon as the tool that was started is waiting, its output
// printed, from inside the run's event loop. The tool is this test's only child process then.
inline void onToolWaiting(const FakeProbeFixture &fake, const QObject *context, const std::function<void(qint64)> &act)
{
    QTimer::singleShot(10, context, [&fake, context, act] {
        const QList<qint64> children = FakeProbeFixture::childProcesses();
        if (children.size() == 1 && fake.waitsAfterPrinting(children.constFirst()))
            act(children.constFirst());
        else
            onToolWaiting(fake, context, act);
    });
}

// Starts run and waits for its end, as the window does, but in the test's own wait.
inline const ProbeRun::Result &runToEnd(ProbeRun &run, int timeoutMs = ProbesTimeoutMs)
{
    QSignalSpy finished(&run, &ProbeRun::finished);
    run.start();
    if (!finished.wait(timeoutMs))
        QTest::qFail("the run did not finish", __FILE__, __LINE__);
    return run.result();
}
