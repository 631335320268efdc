#pragma once

#include "mainwindow.h"
#include "proberun.h"

#include <QSignalSpy>
#include <QString>
#include <QTest>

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

// Starts run and waits for its end, as the window does, but in the test's own wait.
inline const ProbeRun::Result &runToEnd(ProbeRun &run, int timeoutMs = ProbesTimeoutMs)
{
    QSignalSpy finished(&run, &ProbeRun::finished);
    run.start();
    if (!finished.wait(timeoutMs))
        QTest::qFail("the run did not finish", __FILE__, __LINE__);
    return run.result();
}
