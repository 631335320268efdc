#include "measurements.h"

#include "mainwindow.h"
#include "proberun.h"

#include <QByteArray>
#include <QClipboard>
#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The main window's size; the reference window of the start-up row gets the same.
const QSize MainWindowSize(636, 554);
// Far longer than the slowest measurement takes.
constexpr int PaintTimeoutMs = 120'000;

// Watches a widget for paint events, so that a measurement can end once what it set up is on
// the screen.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget)
    {
        widget->installEventFilter(this);
        m_timeout.setSingleShot(true);
        m_timeout.setInterval(PaintTimeoutMs);
        m_timeout.callOnTimeout(
            this, [] { qFatal("quorvel_bench: nothing was painted within %d s", PaintTimeoutMs / 1000); });
    }

    // Returns after the next paint event; a measurement that never shows its result ends the
    // benchmark rather than hang it.
    void waitForPaint()
    {
        m_timeout.start();
        m_loop.exec();
        m_timeout.stop();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_loop.quit();
        return false;
    }

private:
    // An event loop of its own rather than processEvents(WaitForMoreEvents) in a loop: on Windows
    // that wait does not wake for posted events, such as the end of a process, until some window
    // message comes (seen under Wine: a probe without a window never ended).
    QEventLoop m_loop;
    QTimer m_timeout;
};

QPlainTextEdit *reportArea(const MainWindow &window)
{
    return window.findChild<QPlainTextEdit *>(u"report"_s);
}

// A main window on the screen, painted and idle, with a watch on its report area.
struct ShownWindow
{
    explicit ShownWindow(const QString &toolPath)
        : window(toolPath)
        , watch(reportArea(window)->viewport())
    {
        window.show();
        watch.waitForPaint();
    }

    MainWindow window;
    PaintWatch watch;
};

// A fresh report area on the screen, painted and idle.
struct ShownReportArea
{
    explicit ShownReportArea(QSize size)
        : watch(edit.viewport())
    {
        edit.resize(size);
        edit.show();
        watch.waitForPaint();
    }

    QPlainTextEdit edit;
    PaintWatch watch;
};

// Does request, then returns once sender has emitted signal.
template <typename Sender, typename Signal>
void awaitSignal(Sender *sender, Signal signal, const std::function<void()> &request)
{
    // Its own event loop, as PaintWatch has.
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    request();
    loop.exec();
}

// Does request, which starts probing, and returns once the last report is on the screen.
void awaitReport(ShownWindow &shown, const std::function<void()> &request)
{
    awaitSignal(&shown.window, &MainWindow::probesFinished, request);
    shown.watch.waitForPaint();
}

QByteArray readToolOutput(const QString &toolPath, const QString &mediaPath)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyRead, &loop, [&] { output += process.readAll(); });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(toolPath, {u"-i"_s, mediaPath});
    loop.exec();
    output += process.readAll();
    return output;
}

double processCpuMs()
{
#ifdef Q_OS_WIN
    FILETIME creation{}, exit{}, kernel{}, user{};
    ::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user);
    // FILETIME counts 100-nanosecond intervals.
    const auto ms = [](const FILETIME &t) { return double((quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4; };
    return ms(user) + ms(kernel);
#else
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
#endif
}

// A figure in KiB from /proc/self/status: VmHWM (the peak) or VmRSS (now).
qint64 statusKiB(QByteArrayView field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    const auto line =
        std::find_if(lines.cbegin(), lines.cend(), [field](const QByteArray &l) { return l.startsWith(field); });
    if (line == lines.cend())
        return -1;
    return line->mid(field.size()).trimmed().split(' ').constFirst().toLongLong();
}

qint64 peakResidentKiB()
{
    return statusKiB("VmHWM:");
}

// Selects all of the report area's text and copies it, as Ctrl+A, Ctrl+C do, and returns the
// time until the clipboard holds it.
double selectAllAndCopyMs(QPlainTextEdit *area)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QElapsedTimer timer;
    timer.start();
    area->selectAll();
    area->copy();
    if (clipboard->text().isEmpty())
        qFatal("quorvel_bench: the copy left the clipboard empty");
    return double(timer.nsecsElapsed()) / 1e6;
}

// Waits until the window's first paint has ended, and returns the clock at that moment.
qint64 firstPaintNs(QWidget &window)
{
    PaintWatch watch(&window);
    window.resize(MainWindowSize);
    window.show();
    watch.waitForPaint();
    // The window's own paint event comes first; its children paint in the same pass, which ends
    // before the next turn of the event loop.
    qint64 at = 0;
    QTimer::singleShot(0, &window, [&at] { at = monotonicNs(); });
    while (at == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return at;
}

} // namespace

qint64 monotonicNs()
{
    // The same clock in every process of the machine (CLOCK_MONOTONIC on Linux), as the start-up
    // rows compare a child's reading with their own.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double oursRunMs(const QString &toolPath, const QString &mediaPath)
{
    ShownWindow shown(toolPath);
    QElapsedTimer timer;
    timer.start();
    awaitReport(shown, [&] { shown.window.probeFile(mediaPath); });
    return double(timer.nsecsElapsed()) / 1e6;
}

double referenceRunMs(const QString &toolPath, const QString &mediaPath, QSize reportAreaSize)
{
    std::unique_ptr<ShownReportArea> shown;
    if (!reportAreaSize.isEmpty())
        shown = std::make_unique<ShownReportArea>(reportAreaSize);
    QElapsedTimer timer;
    timer.start();
    const QByteArray output = readToolOutput(toolPath, mediaPath);
    if (shown) {
        shown->edit.setPlainText(QString::fromUtf8(output));
        shown->watch.waitForPaint();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double confinedRunMs(const QString &toolPath, const QString &mediaPath)
{
    QElapsedTimer timer;
    timer.start();
    ProbeRun run(toolPath, mediaPath);
    awaitSignal(&run, &ProbeRun::finished, [&run] { run.start(); });
    return double(timer.nsecsElapsed()) / 1e6;
}

CpuAndWall oursRunCpu(const QString &toolPath, const QString &mediaPath)
{
    ShownWindow shown(toolPath);
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = processCpuMs();
    awaitReport(shown, [&] { shown.window.probeFile(mediaPath); });
    return {processCpuMs() - cpuBefore, double(timer.nsecsElapsed()) / 1e6};
}

double oursDropMs(const QString &toolPath, const QStringList &mediaPaths)
{
    ShownWindow shown(toolPath);
    QList<QUrl> urls;
    for (const QString &path : mediaPaths)
        urls.append(QUrl::fromLocalFile(path));
    QMimeData mime;
    mime.setUrls(urls);
    QWidget *viewport = reportArea(shown.window)->viewport();
    const QPointF at = viewport->rect().center();
    // A drop comes after the drag has entered and moved over the report area.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);

    QElapsedTimer timer;
    timer.start();
    awaitReport(shown, [&] { QCoreApplication::sendEvent(viewport, &drop); });
    return double(timer.nsecsElapsed()) / 1e6;
}

double referenceBatchMs(const QString &toolPath, const QStringList &mediaPaths)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : mediaPaths)
        readToolOutput(toolPath, path);
    return double(timer.nsecsElapsed()) / 1e6;
}

double oursCopyMs(const QString &toolPath, const QString &mediaPath)
{
    ShownWindow shown(toolPath);
    awaitReport(shown, [&] { shown.window.probeFile(mediaPath); });
    return selectAllAndCopyMs(reportArea(shown.window));
}

double referenceCopyMs(const QString &toolPath, const QString &mediaPath)
{
    QString text;
    QSize size;
    {
        ShownWindow window(toolPath);
        awaitReport(window, [&] { window.window.probeFile(mediaPath); });
        text = reportArea(window.window)->toPlainText();
        size = reportArea(window.window)->size();
    }
    ShownReportArea shown(size);
    shown.edit.setPlainText(text);
    shown.watch.waitForPaint();
    return selectAllAndCopyMs(&shown.edit);
}

QSize reportAreaSize(const QString &toolPath)
{
    ShownWindow shown(toolPath);
    return reportArea(shown.window)->size();
}

qint64 oursPeakGrowthKiB(const QString &toolPath, const QString &mediaPath)
{
    ShownWindow shown(toolPath);
    const qint64 idle = peakResidentKiB();
    awaitReport(shown, [&] { shown.window.probeFile(mediaPath); });
    return peakResidentKiB() - idle;
}

qint64 oursCopyPeakGrowthKiB(const QString &toolPath, const QString &mediaPath)
{
    ShownWindow shown(toolPath);
    const qint64 idle = peakResidentKiB();
    awaitReport(shown, [&] { shown.window.probeFile(mediaPath); });
    selectAllAndCopyMs(reportArea(shown.window));
    return peakResidentKiB() - idle;
}

qint64 oursResidentAfterKiB(const QString &toolPath, const QStringList &mediaPaths)
{
    ShownWindow shown(toolPath);
    for (const QString &mediaPath : mediaPaths) {
        awaitReport(shown, [&] { shown.window.probeFile(mediaPath); });
    }
    return statusKiB("VmRSS:");
}

qint64 referencePeakGrowthKiB(const QString &toolPath, const QString &mediaPath, QSize reportAreaSize)
{
    ShownReportArea shown(reportAreaSize);
    const qint64 idle = peakResidentKiB();
    shown.edit.setPlainText(QString::fromUtf8(readToolOutput(toolPath, mediaPath)));
    shown.watch.waitForPaint();
    return peakResidentKiB() - idle;
}

qint64 oursFirstPaintNs()
{
    MainWindow window;
    return firstPaintNs(window);
}

qint64 referenceFirstPaintNs()
{
    QMainWindow window;
    return firstPaintNs(window);
}

qint64 menuWindowFirstPaintNs()
{
    QMainWindow window;
    window.menuBar()->addMenu(u"&File"_s);
    return firstPaintNs(window);
}
