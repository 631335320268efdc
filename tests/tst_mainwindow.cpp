#include "dragsimulation.h"
#include "fakeprobefixture.h"
#include "mainwindow.h"
#include "mediapatterns.h"
#include "probewait.h"
#include "shownreport.h"
#include "terminationsignals.h"
#ifdef Q_OS_LINUX
#include "heldfilesystem.h"

#include <csignal>
#endif

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryFile>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>
#include <functional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 PromptMs = 10000;

// Starts this program as a Quorvel of its own, probing one file with a given tool: the test of a
// closing program watches it from outside.
constexpr QByteArrayView ProgramSwitch = "--as-program";

const QByteArray Report = "ffmpeg version 5.1.6\n"
                          "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'clip.mp4':\n"
                          "  Metadata:\n    title           : T\xc3\xabst\n"
                          "  Duration: 00:00:02.00, start: 0.000000, bitrate: 120 kb/s\n"
                          "At least one output file must be specified\n";
const QString ReportCut = u" mov,mp4,m4a,3gp,3g2,mj2, from 'clip.mp4':\n"
                          "  Metadata:\n    title           : T\u00ebst\n"
                          "  Duration: 00:00:02.00, start: 0.000000, bitrate: 120 kb/s\n"_s;

QPlainTextEdit *reportArea(const MainWindow &window)
{
    return window.findChild<QPlainTextEdit *>(u"report"_s);
}

QAction *action(const MainWindow &window, const QString &name)
{
    return window.findChild<QAction *>(name);
}

// Runs handle on the file dialog as soon as Load File has opened it.
void onFileDialog(const std::function<void(QFileDialog *)> &handle)
{
    QTimer::singleShot(10, [handle] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
            handle(dialog);
        else
            onFileDialog(handle);
    });
}

QLineEdit *nameField(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
}

using Input = std::function<void(MainWindow &, const FakeProbeFixture &)>;

// One notch of a mouse wheel, in eighths of a degree.
constexpr int WheelStep = 120;

// What a person's input could change in the window, and what it could start.
struct Observed
{
    int runs = 0;
    QString text;
    int cursorPosition = 0;
    int scrolled = 0;
    bool menuOpen = false;
    QWidget *focus = nullptr;

    bool operator==(const Observed &) const = default;
};

Observed observe(const MainWindow &window, const FakeProbeFixture &fake)
{
    QCoreApplication::processEvents();
    QPlainTextEdit *area = reportArea(window);
    return {.runs = int(fake.probedPaths().size()),
            .text = area->toPlainText(),
            .cursorPosition = area->textCursor().position(),
            .scrolled = area->verticalScrollBar()->value(),
            .menuOpen = QApplication::activePopupWidget() != nullptr,
            .focus = QApplication::focusWidget()};
}

// Text long enough to scroll, at its top, with the text cursor at its start: every input of the
// table then changes something when it is taken.
Observed prepareAndObserve(const MainWindow &window, const FakeProbeFixture &fake)
{
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines.append(u"line "_s + QString::number(i));
    reportArea(window)->setPlainText(lines.join(u'\n'));
    reportArea(window)->moveCursor(QTextCursor::Start);
    return observe(window, fake);
}

// Keys as the keyboard delivers them: to an open popup first, else to the focused widget.
void press(QKeyCombination key)
{
    QTest::keyClick(static_cast<QWidget *>(nullptr), key.key(), key.keyboardModifiers());
}

// For as long as it lives, what this process writes to standard error goes to the file fd.
class RedirectedStandardError
{
public:
    explicit RedirectedStandardError(int fd)
        : m_saved(::dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        ::dup2(fd, STDERR_FILENO);
    }
    ~RedirectedStandardError()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    RedirectedStandardError(const RedirectedStandardError &) = delete;
    RedirectedStandardError &operator=(const RedirectedStandardError &) = delete;

private:
    int m_saved;
};

// What stands after the report of a run that was stopped.
const QString StoppedNotice = u"[Probe stopped: the tool was ended before it had finished.]"_s;

// What Ctrl+A, Ctrl+C put on the clipboard, or a marker if they copied nothing.
QString copiedWithKeys()
{
    const QString marker = u"nothing copied"_s;
    QGuiApplication::clipboard()->setText(marker);
    press(Qt::CTRL | Qt::Key_A);
    press(Qt::CTRL | Qt::Key_C);
    return QGuiApplication::clipboard()->text();
}

// The height in pixels of the letters painted in the report area: the rows that hold any pixel
// other than the background's. The focus goes elsewhere first, so that no text cursor shows.
int paintedTextHeight(const MainWindow &window)
{
    window.findChild<QTabBar *>()->setFocus();
    QWidget *viewport = reportArea(window)->viewport();
    const QImage image = viewport->grab().toImage();
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

void turnWheel(const MainWindow &window, int notches, Qt::KeyboardModifiers modifiers)
{
    QWidget *viewport = reportArea(window)->viewport();
    const QPointF at = viewport->rect().center();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, notches * WheelStep), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

bool showsBusyCursor(const QWidget &window)
{
    return window.cursor().shape() == Qt::BusyCursor;
}

// The title of the modal window that act opened, which is closed again at once; empty if act
// opened none. A modal window's own event loop runs inside act, so it is over when act returns.
QString modalTitleOpenedBy(const std::function<void()> &act)
{
    QString title;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, &closer, [&title] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            title = modal->windowTitle();
            modal->close();
        }
    });
    closer.start();
    act();
    return title;
}

QList<QWidget *> visibleWindows()
{
    QList<QWidget *> shown = QApplication::topLevelWidgets();
    shown.removeIf([](const QWidget *widget) { return !widget->isVisible(); });
    return shown;
}

} // namespace

// Starts probing the files as a person would.
using Batch = std::function<void(MainWindow &, const FakeProbeFixture &, const QStringList &)>;

Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(Batch)

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startsCentredWithItsMenus();
    void showsTheCutReport();
    void refusesInputDuringARunWithoutDisabling_data();
    void refusesInputDuringARunWithoutDisabling();
    void dialogsOfTheWindowTakeInputDuringARun();
    void toolThatCannotStartSaysSo_data();
    void toolThatCannotStartSaysSo();
    void refreshRepeatsOnlyAProbedFile_data();
    void refreshRepeatsOnlyAProbedFile();
    void requestsDuringARunStartNothing();
    void loadFileProbesEachChosenFileInOrder();
    void typedNameOfAMissingFileIsProbed();
    void dialogKeepsTheConfirmedFilterAndClearsTheName();
    void closingDuringAHungRunEndsPromptly();
    void escStopsTheRunAndTheRestOfTheBatch_data();
    void escStopsTheRunAndTheRestOfTheBatch();
    void keysReachTheReport_data();
    void keysReachTheReport();
    void copiesTheSelectionAsShown_data();
    void copiesTheSelectionAsShown();
    void tabLeavesTheReport_data();
    void tabLeavesTheReport();
    void aboutOpensTheBoxModally_data();
    void aboutOpensTheBoxModally();
    void standardKeysRunTheirCommands_data();
    void standardKeysRunTheirCommands();
    void zoomChangesTheReportTextSize_data();
    void zoomChangesTheReportTextSize();
    void fixedWidthFontIsKept();
    void toolHeldAfterItsKillDoesNotHoldTheWindow();
    void closedProgramDoesNotWaitForAHeldTool();
};

void TestMainWindow::startsCentredWithItsMenus()
{
    const FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), u"Quorvel "_s + QLatin1StringView(QUORVEL_VERSION));
    QCOMPARE(window.frameGeometry().size(), QSize(636, 554));
    QCOMPARE(window.frameGeometry().center(), window.screen()->availableGeometry().center());
    QCOMPARE(window.font().family(), u"Verdana"_s);
    QCOMPARE(reportArea(window)->font(), window.font());
    QCOMPARE(reportArea(window)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(reportArea(window)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(reportArea(window)->toPlainText().isEmpty());

    QStringList titles;
    for (QAction *menu : window.menuBar()->actions())
        titles.append(menu->text());
    QCOMPARE(titles, (QStringList{u" &File "_s, u" &Edit "_s, u" &View "_s, u" &Help "_s}));
    QCOMPARE(action(window, u"loadFileAction"_s)->text(), u"&Load File"_s);
    QCOMPARE(action(window, u"loadFileAction"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(action(window, u"refreshAction"_s)->text(), u"&Refresh"_s);
    QCOMPARE(action(window, u"refreshAction"_s)->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(action(window, u"exitAction"_s)->text(), u"&Exit"_s);
    QCOMPARE(action(window, u"saveReportAction"_s)->text(), u"&Save Report As\u2026"_s);
    QCOMPARE(action(window, u"findAction"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QCOMPARE(action(window, u"findNextAction"_s)->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(action(window, u"findPreviousAction"_s)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    QCOMPARE(action(window, u"exitAction"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(action(window, u"aboutAction"_s)->text(), u"&About"_s);
    QCOMPARE(action(window, u"aboutQtAction"_s)->text(), u"A&bout Qt"_s);

    action(window, u"exitAction"_s)->trigger();
    QVERIFY(!window.isVisible());
}

void TestMainWindow::showsTheCutReport()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    const QString path = fake.script(u"T\u00ebst clip.mp4"_s, "chunk=5", Report);

    QVERIFY(probed(window, path));

    QCOMPARE(reportArea(window)->toPlainText(), shownReport(path, ReportCut));
    // Refresh probes the same file again.
    QVERIFY(probedAfter(window, [&window] { action(window, u"refreshAction"_s)->trigger(); }));
    QCOMPARE(fake.probedPaths(), (QStringList{path, path}));
}

void TestMainWindow::refusesInputDuringARunWithoutDisabling_data()
{
    QTest::addColumn<Input>("input");

    QTest::newRow("F5") << Input(
        [](MainWindow &window, const FakeProbeFixture &) { QTest::keyClick(&window, Qt::Key_F5); });
    QTest::newRow("Ctrl+F") << Input(
        [](MainWindow &window, const FakeProbeFixture &) { QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier); });
    QTest::newRow("Alt+F") << Input(
        [](MainWindow &window, const FakeProbeFixture &) { QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier); });
    QTest::newRow("typed text") << Input(
        [](const MainWindow &window, const FakeProbeFixture &) { QTest::keyClicks(reportArea(window), u"typed"_s); });
    QTest::newRow("click on the menu bar") << Input([](MainWindow &window, const FakeProbeFixture &) {
        QMenuBar *bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().constFirst()).center());
    });
    // Through the window, as the window system delivers it: Qt would move the focus first.
    QTest::newRow("click on the report area") << Input([](MainWindow &window, const FakeProbeFixture &) {
        QWidget *viewport = reportArea(window)->viewport();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          viewport->mapTo(&window, viewport->rect().center()));
    });
    QTest::newRow("wheel on the report area") << Input([](const MainWindow &window, const FakeProbeFixture &) {
        QWidget *viewport = reportArea(window)->viewport();
        const QPointF at = viewport->rect().center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -WheelStep), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    });
    QTest::newRow("drop onto the report area") << Input([](const MainWindow &window, const FakeProbeFixture &fake) {
        dragAndDrop(reportArea(window)->viewport(), localFiles({fake.path(u"other.mp4"_s)}));
    });
}

void TestMainWindow::refusesInputDuringARunWithoutDisabling()
{
    QFETCH(Input, input);
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    // The tool waits after printing; Esc ends the run. Should the input never come, the tool still
    // ends in time for the test to fail rather than hang.
    const QString slow = fake.script(u"slow.mp4"_s, "linger=20000", Report);
    const QString other = fake.script(u"other.mp4"_s, QByteArray(), Report);
    // A file probed before, so that Refresh has something to repeat.
    QVERIFY(probed(window, other));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Away from the report area, so that a click there would take it.
    QWidget *tabs = window.findChild<QTabBar *>();
    tabs->setFocus();
    QStringList disabledDuringRun;
    Observed beforeInput;
    Observed afterInput;
    bool toolRanAfterInput = false;
    onToolWaiting(fake, &window, [&](qint64 tool) {
        const QList<QWidget *> controls = window.findChildren<QWidget *>();
        for (QWidget *control : controls) {
            if (control->isVisible() && !control->isEnabled())
                disabledDuringRun.append(control->objectName() + u' '
                                         + QString::fromLatin1(control->metaObject()->className()));
        }
        beforeInput = prepareAndObserve(window, fake);
        input(window, fake);
        afterInput = observe(window, fake);
        toolRanAfterInput = FakeProbeFixture::isRunning(tool);
        // The one key taken during a run.
        press(Qt::Key_Escape);
    });

    QVERIFY(probed(window, slow));

    // The input was handled while the tool ran, and changed nothing.
    QVERIFY(toolRanAfterInput);
    QCOMPARE(disabledDuringRun, QStringList());
    QVERIFY(window.isEnabled());
    QCOMPARE(afterInput, beforeInput);
    // Nothing was kept for later: the run ended as Esc ended it, and nothing else started.
    QCOMPARE(fake.probedPaths(), (QStringList{other, slow}));
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(slow, ReportCut + StoppedNotice));
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(QApplication::focusWidget(), tabs);

    // Afterwards the same input does its work again.
    const Observed idle = prepareAndObserve(window, fake);
    input(window, fake);
    QVERIFY(observe(window, fake) != idle);
    if (QWidget *menu = QApplication::activePopupWidget())
        menu->close();
    // A run the input started ends before the window goes.
    QTRY_VERIFY_WITH_TIMEOUT(!showsBusyCursor(window), ProbesTimeoutMs);
}

void TestMainWindow::dialogsOfTheWindowTakeInputDuringARun()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QString typed;
    bool toolRanAfterTyping = false;
    onToolWaiting(fake, &window, [&](qint64 tool) {
        QDialog dialog(&window);
        dialog.setModal(true);
        auto *field = new QLineEdit(&dialog);
        dialog.show();
        QTest::keyClicks(field, u"name"_s);
        typed = field->text();
        toolRanAfterTyping = FakeProbeFixture::isRunning(tool);
        FakeProbeFixture::kill(tool);
    });

    QVERIFY(probed(window, fake.script(u"slow.mp4"_s, "linger=20000", Report)));

    QVERIFY(toolRanAfterTyping);
    QCOMPARE(typed, u"name"_s);
}

void TestMainWindow::toolThatCannotStartSaysSo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    // What the tool's path is made into, and the reason given on Linux.
    QTest::newRow("missing") << u"missing"_s << u"No such file or directory"_s;
    QTest::newRow("not executable") << u"not executable"_s << u"Permission denied"_s;
    QTest::newRow("a folder") << u"folder"_s << u"Permission denied"_s;
#ifndef Q_OS_WIN
    // Windows links are shortcut files, which starting a program does not follow.
    QTest::newRow("a dangling link") << u"dangling link"_s << u"No such file or directory"_s;
#endif
}

// Where the report would be, the window says which tool failed and why, as does one line on
// standard error; once the tool is back, Refresh probes that file.
void TestMainWindow::toolThatCannotStartSaysSo()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    FakeProbeFixture fake;
    const QString tool = fake.toolLink();
    MainWindow window(tool);
    window.show();
    const QString first = fake.script(u"first.mp4"_s, QByteArray(), Report);
    QVERIFY(probed(window, first));

    QVERIFY(fake.removeToolLink());
    if (kind == u"not executable")
        fake.script(QDir(fake.path(QString())).relativeFilePath(tool), QByteArray(), "not a program");
    else if (kind == u"folder")
        QVERIFY(QDir().mkdir(tool));
    else if (kind == u"dangling link")
        QVERIFY(QFile::link(fake.path(u"gone"_s), tool));
#ifdef Q_OS_WIN
    // Windows words its reasons its own way, and Wine its own: the reason is the one given for
    // starting the same file.
    QProcess same;
    same.start(tool);
    QVERIFY(!same.waitForStarted());
    reason = same.errorString();
#endif
    QTemporaryFile standardError;
    QVERIFY(standardError.open());
    const QString second = fake.script(u"second.mp4"_s, QByteArray(), "other");
    {
        const RedirectedStandardError redirected(standardError.handle());
        QVERIFY(probed(window, second));
    }
    const QString failure = u"annot start the probe tool "_s + QDir::toNativeSeparators(tool) + u": "_s;
    const QString shown = reportArea(window)->toPlainText();
    QVERIFY2(shown.startsWith(shownReport(second, u'C' + failure)) && shown.endsWith(reason), qPrintable(shown));
    QCOMPARE(shown.count(u'\n'), 2);
    QVERIFY(action(window, u"refreshAction"_s)->isEnabled());
    QVERIFY(!showsBusyCursor(window));
    QCOMPARE(FakeProbeFixture::childProcesses(), QList<qint64>());
    QVERIFY(standardError.seek(0));
    const QStringList lines = QString::fromLocal8Bit(standardError.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(u"Quorvel: c"_s + failure), qPrintable(lines[0]));
    QVERIFY2(lines[0].endsWith(reason), qPrintable(lines[0]));

    // Once the tool is back, the next run works.
    QFile::remove(tool);
    QDir().rmdir(tool);
    fake.toolLink();
    QVERIFY(probedAfter(window, [&window] { action(window, u"refreshAction"_s)->trigger(); }));
    QCOMPARE(fake.probedPaths(), (QStringList{first, second}));
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(second, u"other"_s));
}

void TestMainWindow::refreshRepeatsOnlyAProbedFile_data()
{
    QTest::addColumn<bool>("loadFirst");
    QTest::addColumn<bool>("toolStarts");
    QTest::addColumn<bool>("repeats");

    QTest::newRow("F5 first") << false << true << false;
    QTest::newRow("F5 after a run whose tool did not start") << true << false << true;
    QTest::newRow("F5 after a run") << true << true << true;
}

// Refresh probes the file of the report shown again, also one whose tool could not start, and
// nothing before the first.
void TestMainWindow::refreshRepeatsOnlyAProbedFile()
{
    QFETCH(bool, loadFirst);
    QFETCH(bool, toolStarts);
    QFETCH(bool, repeats);
    FakeProbeFixture fake;
    const QString tool = fake.toolLink();
    MainWindow window(tool);
    const QString clip = fake.script(u"clip.mp4"_s, QByteArray(), Report);
    QStringList expected;
    if (loadFirst) {
        if (!toolStarts)
            QVERIFY(fake.removeToolLink());
        QVERIFY(probed(window, clip));
        fake.toolLink();
        if (toolStarts)
            expected << clip;
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString shown = reportArea(window)->toPlainText();

    QCOMPARE(action(window, u"refreshAction"_s)->isEnabled(), repeats);
    // A repeat is waited for; where there is none, the keys start nothing that could be.
    const auto refresh = [&window, repeats](const std::function<void()> &keys) {
        if (!repeats) {
            keys();
            return !showsBusyCursor(window);
        }
        return probedAfter(window, keys);
    };
    QVERIFY(refresh([] { press(Qt::Key_F5); }));
    // File, Refresh from the keyboard: Alt+F, R.
    press(Qt::ALT | Qt::Key_F);
    QVERIFY(QApplication::activePopupWidget());
    QVERIFY(refresh([] { press(Qt::Key_R); }));
    if (QWidget *menu = QApplication::activePopupWidget())
        menu->close();

    if (repeats)
        expected << clip << clip;
    QCOMPARE(fake.probedPaths(), expected);
    QCOMPARE(reportArea(window)->toPlainText(), repeats ? shownReport(clip, ReportCut) : shown);
}

void TestMainWindow::requestsDuringARunStartNothing()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    // A file probed before, so that Refresh has something to repeat.
    const QString first = fake.script(u"first.mp4"_s, QByteArray(), Report);
    QVERIFY(probed(window, first));
    window.show();
    bool dialogOpened = false;
    bool toolRanAfterRequests = false;
    onToolWaiting(fake, &window, [&](qint64 tool) {
        action(window, u"refreshAction"_s)->trigger();
        action(window, u"loadFileAction"_s)->trigger();
        window.probeFile(fake.path(u"nested.mp4"_s));
        dialogOpened = QApplication::activeModalWidget() != nullptr;
        toolRanAfterRequests = FakeProbeFixture::isRunning(tool);
    });

    // The tool ends by itself a while after printing.
    const QString slow = fake.script(u"slow.mp4"_s, "linger=3000", Report);
    QVERIFY(probed(window, slow));

    QVERIFY(toolRanAfterRequests);
    QVERIFY(!dialogOpened);
    QCOMPARE(fake.probedPaths(), (QStringList{first, slow}));
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(slow, ReportCut));
}

void TestMainWindow::loadFileProbesEachChosenFileInOrder()
{
    FakeProbeFixture fake;
    const QString tool = fake.toolLink();
    MainWindow window(tool);
    window.show();
    const QString a = fake.script(u"a.mp4"_s, QByteArray(), "Input #0, first");
    const QString b = fake.script(u"b.mkv"_s, "linger=300", "Input #0, second");
    const QString c = fake.script(u"c.txt"_s, QByteArray(), "Input #0, third");
    // Once the last run has started, the tool goes, so that a run after it cannot start.
    QTimer removal;
    QObject::connect(&removal, &QTimer::timeout, &removal, [&] {
        if (fake.probedPaths().size() == 3 && QFile::remove(tool))
            removal.stop();
    });
    removal.start(10);
    onFileDialog([&](QFileDialog *dialog) {
        dialog->setDirectory(fake.path(QString()));
        // Names typed in any order, of any extension.
        nameField(dialog)->setText(u"\"c.txt\" \"a.mp4\" \"b.mkv\""_s);
        QTest::keyClick(nameField(dialog), Qt::Key_Return);
    });

    QVERIFY(probedAfter(window, [&window] { action(window, u"loadFileAction"_s)->trigger(); }));

    QCOMPARE(fake.probedPaths(), (QStringList{c, a, b}));
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(b, u" second"_s));
    // Refresh repeats the last file; its tool has gone, and the report area says so for that file.
    QVERIFY(probedAfter(window, [&window] { action(window, u"refreshAction"_s)->trigger(); }));
    QVERIFY(reportArea(window)->toPlainText().startsWith(shownReport(b, u"Cannot start the probe tool "_s)));
}

void TestMainWindow::typedNameOfAMissingFileIsProbed()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    onFileDialog([&](QFileDialog *dialog) {
        dialog->setDirectory(fake.path(QString()));
        QTest::keyClicks(nameField(dialog), u"missing.mp4"_s);
        QTest::keyClick(nameField(dialog), Qt::Key_Return);
    });

    QVERIFY(probedAfter(window, [&window] { action(window, u"loadFileAction"_s)->trigger(); }));

    // The tool opens nothing, and names the path it was given in its answer.
    const QString missing = fake.path(u"missing.mp4"_s);
    QCOMPARE(fake.probedPaths(), QStringList{QString()});
    QCOMPARE(reportArea(window)->toPlainText(),
             shownReport(missing, QDir::toNativeSeparators(missing) + u": No such file or directory"));
}

void TestMainWindow::dialogKeepsTheConfirmedFilterAndClearsTheName()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    const QString clip = fake.script(u"clip.mp4"_s, QByteArray(), Report);
    QAction *loadFile = action(window, u"loadFileAction"_s);
    const QString all = u"All Audio and Video Files"_s;
    const QString video = u"Video Files"_s;
    const QStringList choices = nameFiltersFromFilter(mediaOpenFilter());
    // The filter box shows the descriptions only.
    QString filterAtOpening;
    QString nameAtOpening;
    // Returns once the dialog has closed and what it confirmed has been probed.
    const auto open = [&](int choose, bool confirm) {
        onFileDialog([&, choose, confirm](QFileDialog *dialog) {
            filterAtOpening = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s)->currentText();
            nameAtOpening = nameField(dialog)->text();
            dialog->selectNameFilter(choices[choose]);
            dialog->setDirectory(fake.path(QString()));
            nameField(dialog)->setText(u"clip.mp4"_s);
            if (confirm)
                static_cast<QDialog *>(dialog)->accept();
            else
                dialog->reject();
        });
        if (confirm)
            return probedAfter(window, [loadFile] { loadFile->trigger(); });
        loadFile->trigger();
        return true;
    };

    QVERIFY(open(2, true));
    QCOMPARE(filterAtOpening, all);
    QCOMPARE(nameAtOpening, QString());
    QCOMPARE(fake.probedPaths(), QStringList{clip});

    QVERIFY(open(1, false));
    QCOMPARE(filterAtOpening, video);
    QCOMPARE(nameAtOpening, QString());
    QCOMPARE(fake.probedPaths(), QStringList{clip});

    QVERIFY(open(0, true));
    QCOMPARE(filterAtOpening, video);
    QCOMPARE(nameAtOpening, QString());
    QCOMPARE(fake.probedPaths(), (QStringList{clip, clip}));
}

void TestMainWindow::closingDuringAHungRunEndsPromptly()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    bool allRan = false;
    QElapsedTimer timer;
    onToolWaiting(fake, &window, [&](qint64) {
        allRan = fake.waitUntilRunning(FakeProbeFixture::ProcessesWithChild);
        timer.start();
        window.close();
    });

    // On Linux the confined tool cannot start its child: it runs alone, and says so first.
    const QByteArray directives = "ignore-term child hang"_ba;
    QVERIFY(probed(window, fake.script(u"hung.mp4"_s, directives, "Input #0, partial")));

    QVERIFY2(timer.isValid() && timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!window.isVisible());
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(fake.path(u"hung.mp4"_s), u" partial\n"_s + StoppedNotice));
    QVERIFY(allRan);
    QVERIFY(fake.waitUntilNoneRunning());
    QCOMPARE(FakeProbeFixture::childProcesses(), QList<qint64>());

    // A closing window starts no further run.
    window.probeFile(fake.path(u"hung.mp4"_s));
    QVERIFY(!showsBusyCursor(window));
    QCOMPARE(fake.probedPaths().size(), 1);
}

void TestMainWindow::escStopsTheRunAndTheRestOfTheBatch_data()
{
    QTest::addColumn<Batch>("batch");
    QTest::addColumn<int>("files");

    QTest::newRow("one file") << Batch([](MainWindow &window, const FakeProbeFixture &, const QStringList &paths) {
        window.probeFile(paths.constFirst());
    }) << 1;
    QTest::newRow("three files from the dialog")
        << Batch([](MainWindow &window, const FakeProbeFixture &fake, const QStringList &paths) {
               onFileDialog([&](QFileDialog *dialog) {
                   dialog->setDirectory(fake.path(QString()));
                   QStringList names;
                   for (const QString &path : paths)
                       names.append(u'"' + QFileInfo(path).fileName() + u'"');
                   nameField(dialog)->setText(names.join(u' '));
                   QTest::keyClick(nameField(dialog), Qt::Key_Return);
               });
               action(window, u"loadFileAction"_s)->trigger();
           })
        << 3;
    QTest::newRow("three files in one drop")
        << Batch([](const MainWindow &window, const FakeProbeFixture &, const QStringList &paths) {
               dragAndDrop(reportArea(window)->viewport(), localFiles(paths));
           })
        << 3;
}

// A tool that hangs, ignores the request to end and has started a process of its own (on Linux,
// where the confined tool cannot, has tried to, and says so first).
void TestMainWindow::escStopsTheRunAndTheRestOfTheBatch()
{
    QFETCH(Batch, batch);
    QFETCH(int, files);
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QByteArray directives = "ignore-term child hang"_ba;
    QStringList paths{fake.script(u"hung.mp4"_s, directives, "Input #0, partial")};
    for (int i = 2; i <= files; ++i)
        paths.append(fake.script(u"next%1.mp4"_s.arg(i), QByteArray(), Report));
    QString progress;
    QElapsedTimer sinceEsc;
    bool allRan = false;
    onToolWaiting(fake, &window, [&](qint64) {
        allRan = fake.waitUntilRunning(FakeProbeFixture::ProcessesWithChild);
        progress = reportArea(window)->toPlainText();
        sinceEsc.start();
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    // Should Esc not stop the run, closing the window does, and the test fails rather than hangs.
    QTimer::singleShot(PromptMs * 3, &window, &QWidget::close);

    QVERIFY(probedAfter(window, [&] { batch(window, fake, paths); }));
    const qint64 stopMs = sinceEsc.elapsed();

    QVERIFY(window.isVisible());
    QVERIFY(sinceEsc.isValid());
    QVERIFY2(stopMs < PromptMs, qPrintable(QString::number(stopMs)));
    const QString numbered = files > 1 ? u"file 1 of %1\n"_s.arg(files) : QString();
    QCOMPARE(progress,
             QString(u"Probing " + QDir::toNativeSeparators(paths[0]) + u'\n' + numbered
                     + u"Esc or the Stop button stops the probe."));
    // What the tool printed, cut as usual, and a word that the run was stopped; no further file,
    // and a word on each file left.
    QString notProbed;
    if (files > 1)
        notProbed = u"\n[%1 files were not probed, as the probe was stopped before them:]"_s.arg(files - 1);
    for (const QString &path : paths.sliced(1))
        notProbed += u'\n' + QDir::toNativeSeparators(path);
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(paths[0], u" partial\n"_s + StoppedNotice + notProbed));
    QCOMPARE(fake.probedPaths(), QStringList{paths[0]});
    QVERIFY(allRan);
    QVERIFY(fake.waitUntilNoneRunning());
    QCOMPARE(FakeProbeFixture::childProcesses(), QList<qint64>());

    // The window then takes the next file.
    const QString next = fake.script(u"after.mp4"_s, QByteArray(), Report);
    QVERIFY(probedAfter(window, [&] { dragAndDrop(reportArea(window)->viewport(), localFiles({next})); }));
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(next, ReportCut));
}

void TestMainWindow::keysReachTheReport_data()
{
    QTest::addColumn<bool>("loadFile");

    QTest::newRow("window just opened") << false;
    QTest::newRow("Load File, name typed, Return") << true;
}

// Ctrl+A, Ctrl+C copy the report as they are pressed, with no click first.
void TestMainWindow::keysReachTheReport()
{
    QFETCH(bool, loadFile);
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    const QString first = fake.script(u"first.mp4"_s, QByteArray(), "Input #0, first");
    const QString second = fake.script(u"second.mp4"_s, QByteArray(), "Input #0, second");
    QVERIFY(probed(window, first));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    if (loadFile) {
        bool dialogActive = false;
        onFileDialog([&](QFileDialog *dialog) {
            dialogActive = QTest::qWaitForWindowActive(dialog);
            if (!dialogActive) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(fake.path(QString()));
            // Typed, the name opens the completion box of the name field.
            QTest::keyClicks(nameField(dialog), u"second.mp4"_s);
            press(Qt::Key_Return);
            // The completion box may take the first Return.
            if (dialog->isVisible())
                press(Qt::Key_Return);
        });
        const bool probedSecond = probedAfter(window, [&window] { action(window, u"loadFileAction"_s)->trigger(); });
        QVERIFY(dialogActive);
        QVERIFY(probedSecond);
    }

    const QString expected = loadFile ? shownReport(second, u" second"_s) : shownReport(first, u" first"_s);
    QCOMPARE(reportArea(window)->toPlainText(), expected);
    QCOMPARE(visibleWindows(), QList<QWidget *>{&window});
    QCOMPARE(copiedWithKeys(), expected);
}

void TestMainWindow::copiesTheSelectionAsShown_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("copied");

    // Positions in the report, after the path and the empty line; -1 for Ctrl+A.
    QTest::newRow("all") << -1 << -1 << QString();
    QTest::newRow("from one line into the next") << 1 << 7 << u"a\n  ti"_s;
    QTest::newRow("no-break space and tab") << 13 << 24 << u"T\u00ebst\u00a0clip\tx"_s;
    QTest::newRow("whole lines, CR LF as one line end")
        << 3 << 39 << u"  title : T\u00ebst\u00a0clip\tx\n  Duration: 1\n"_s;
}

// What Ctrl+C copies is the selected text as the report area shows it: line ends as line feeds,
// every other character as it is, no-break spaces included, as Save Report As writes them.
void TestMainWindow::copiesTheSelectionAsShown()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, copied);
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    const QString path = fake.script(u"clip.mkv"_s, QByteArray(),
                                     "Input #0, a\r\n  title : T\xc3\xabst\xc2\xa0"
                                     "clip\tx\r\n  Duration: 1\nAt least one output file must be specified\n");
    QVERIFY(probed(window, path));
    const QString shown = shownReport(path, u" a\n  title : T\u00ebst\u00a0clip\tx\n  Duration: 1\n"_s);
    QPlainTextEdit *area = reportArea(window);
    const int reportStart = int(shownReport(path, QString()).size());
    QGuiApplication::clipboard()->setText(u"nothing copied"_s);

    if (from < 0) {
        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        copied = shown;
    } else {
        QTextCursor selection(area->document());
        selection.setPosition(reportStart + from);
        selection.setPosition(reportStart + to, QTextCursor::KeepAnchor);
        area->setTextCursor(selection);
    }
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void TestMainWindow::tabLeavesTheReport_data()
{
    QTest::addColumn<QKeyCombination>("key");

    QTest::newRow("Tab") << QKeyCombination(Qt::Key_Tab);
    QTest::newRow("Shift+Tab") << (Qt::SHIFT | Qt::Key_Backtab);
}

void TestMainWindow::tabLeavesTheReport()
{
    QFETCH(QKeyCombination, key);
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    const QString clip = fake.script(u"clip.mp4"_s, QByteArray(), Report);
    QVERIFY(probed(window, clip));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    reportArea(window)->setFocus();

    press(Qt::CTRL | Qt::Key_A);
    press(key);

    QCOMPARE(reportArea(window)->toPlainText(), shownReport(clip, ReportCut));
    QVERIFY(QApplication::focusWidget());
    QVERIFY(QApplication::focusWidget() != reportArea(window));
    QVERIFY(window.isAncestorOf(QApplication::focusWidget()));
}

void TestMainWindow::aboutOpensTheBoxModally_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");

    QTest::newRow("About") << u"aboutAction"_s << u"About"_s;
    QTest::newRow("About Qt") << u"aboutQtAction"_s << u"About Qt"_s;
}

void TestMainWindow::aboutOpensTheBoxModally()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    const FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();

    QCOMPARE(modalTitleOpenedBy([&] { action(window, command)->trigger(); }), title);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::standardKeysRunTheirCommands_data()
{
    QTest::addColumn<QKeyCombination>("key");
    // The title of the dialog that the key opens; none where it closes the window.
    QTest::addColumn<QString>("opens");
    QTest::addColumn<bool>("duringRun");

    for (const bool duringRun : {false, true}) {
        const char *when = duringRun ? ", refused during a run" : "";
        QTest::addRow("Ctrl+O, Load File%s", when) << (Qt::CTRL | Qt::Key_O) << u"Open"_s << duringRun;
        QTest::addRow("Ctrl+Q, Exit%s", when) << (Qt::CTRL | Qt::Key_Q) << QString() << duringRun;
    }
}

void TestMainWindow::standardKeysRunTheirCommands()
{
    QFETCH(QKeyCombination, key);
    QFETCH(QString, opens);
    QFETCH(bool, duringRun);
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QString opened = u"nothing pressed"_s;
    bool visibleAfterKey = false;
    const auto pressKey = [&] {
        opened = modalTitleOpenedBy([key] { press(key); });
        visibleAfterKey = window.isVisible();
    };

    if (duringRun) {
        onToolWaiting(fake, &window, [&](qint64) {
            pressKey();
            press(Qt::Key_Escape);
        });
        QVERIFY(probed(window, fake.script(u"slow.mp4"_s, "linger=20000", Report)));
        QCOMPARE(opened, QString());
        QVERIFY(visibleAfterKey);
        QCOMPARE(fake.probedPaths().size(), 1);
    } else {
        pressKey();
        QCOMPARE(opened, opens);
        QCOMPARE(visibleAfterKey, !opens.isEmpty());
    }
}

void TestMainWindow::zoomChangesTheReportTextSize_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<int>("change");

    const auto keys = [](const QList<QKeyCombination> &combinations) {
        return Input([combinations](MainWindow &, const FakeProbeFixture &) {
            for (const QKeyCombination key : combinations)
                press(key);
        });
    };
    const auto wheel = [](int notches, Qt::KeyboardModifiers modifiers) {
        return Input([notches, modifiers](const MainWindow &window, const FakeProbeFixture &) {
            turnWheel(window, notches, modifiers);
        });
    };
    QTest::newRow("Ctrl++") << keys({Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Plus}) << 1;
    QTest::newRow("Ctrl+=") << keys({Qt::CTRL | Qt::Key_Equal, Qt::CTRL | Qt::Key_Equal}) << 1;
    QTest::newRow("Ctrl and the keypad's +")
        << keys({QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus),
                 QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)})
        << 1;
    QTest::newRow("Ctrl+-") << keys({Qt::CTRL | Qt::Key_Minus, Qt::CTRL | Qt::Key_Minus}) << -1;
    QTest::newRow("Ctrl+wheel away") << wheel(2, Qt::ControlModifier) << 1;
    QTest::newRow("Ctrl+wheel back") << wheel(-2, Qt::ControlModifier) << -1;
    QTest::newRow("wheel without Ctrl") << wheel(2, Qt::NoModifier) << 0;
    QTest::newRow("Ctrl++, then Ctrl+0") << keys(
        {Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_0})
                                         << 0;
    QTest::newRow("Ctrl+-, then Ctrl+0") << keys({Qt::CTRL | Qt::Key_Minus, Qt::CTRL | Qt::Key_0}) << 0;
}

// What a person sees: the letters painted in the report area grow, shrink or come back.
void TestMainWindow::zoomChangesTheReportTextSize()
{
    QFETCH(Input, input);
    QFETCH(int, change);
    FakeProbeFixture fake;
    const QString text = u"HHHH HHHH"_s;
    int startHeight = 0;
    {
        MainWindow window(fake.toolPath());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        reportArea(window)->setPlainText(text);
        startHeight = paintedTextHeight(window);
        QVERIFY(startHeight > 0);

        reportArea(window)->setFocus();
        input(window, fake);
        const int height = paintedTextHeight(window);
        qInfo("letters %d pixels high, %d before (%d pt)", height, startHeight, reportArea(window)->font().pointSize());
        if (change > 0)
            QVERIFY2(height > startHeight, qPrintable(QString::number(height)));
        else if (change < 0)
            QVERIFY2(height < startHeight, qPrintable(QString::number(height)));
        else
            QCOMPARE(height, startHeight);
    }

    // Nothing is kept: the next window starts at the size the report area always starts with.
    MainWindow next(fake.toolPath());
    next.show();
    QVERIFY(QTest::qWaitForWindowActive(&next));
    reportArea(next)->setPlainText(text);
    QCOMPARE(paintedTextHeight(next), startHeight);
}

// View, Fixed-Width Font: FFmpeg's columns line up, at the zoom's sizes, also after a new start.
void TestMainWindow::fixedWidthFontIsKept()
{
    const FakeProbeFixture fake;
    // Whatever fails, the next window starts in the described font again.
    const auto describedFont = qScopeGuard(
        [&fake] { MainWindow(fake.toolPath()).findChild<QAction *>(u"fixedWidthFontAction"_s)->setChecked(false); });
    // Two lines of as many letters, as wide as each other only in a fixed-width font.
    const QString columns = u"iiiiiiii:\nMMMMMMMM:"_s;
    const auto linesAlign = [](const MainWindow &window) {
        const QFontMetrics metrics(reportArea(window)->font());
        return metrics.horizontalAdvance(u"iiiiiiii"_s) == metrics.horizontalAdvance(u"MMMMMMMM"_s);
    };
    bool widthsShow = true;
    const QString fixedFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const auto shownFixedWidth = [&](const MainWindow &window) {
        return reportArea(window)->font().family() == fixedFamily && (!widthsShow || linesAlign(window));
    };
    {
        MainWindow window(fake.toolPath());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        reportArea(window)->setPlainText(columns);
        QAction *fixedWidth = action(window, u"fixedWidthFontAction"_s);
        QCOMPARE(fixedWidth->text(), u"&Fixed-Width Font"_s);
        QVERIFY(!fixedWidth->isChecked());
        // The offscreen platform under Wine has no fonts, so every letter is as wide as any other:
        // there the font's family is checked, not how the lines come out.
        widthsShow = !linesAlign(window);

        fixedWidth->trigger();
        QVERIFY(shownFixedWidth(window));
        QCOMPARE(reportArea(window)->font().pointSize(), 8);
        reportArea(window)->setFocus();
        press(Qt::CTRL | Qt::Key_Plus);
        QCOMPARE(reportArea(window)->font().pointSize(), 9);
        QVERIFY(shownFixedWidth(window));
    }
    {
        MainWindow window(fake.toolPath());
        QVERIFY(action(window, u"fixedWidthFontAction"_s)->isChecked());
        QVERIFY(shownFixedWidth(window));
        QCOMPARE(reportArea(window)->font().pointSize(), 8);
        // Back to the described font, which the next start keeps as well.
        action(window, u"fixedWidthFontAction"_s)->trigger();
        QCOMPARE(reportArea(window)->font(), window.font());
    }
    const MainWindow next(fake.toolPath());
    QVERIFY(!action(next, u"fixedWidthFontAction"_s)->isChecked());
    QCOMPARE(reportArea(next)->font(), next.font());
}

// A tool killed while the system holds it (a read on a network file system that stopped
// answering) goes only once the system lets it: meanwhile the window paints and takes Esc and a
// close, the run ends without the tool, and the tool is reaped once it goes.
void TestMainWindow::toolHeldAfterItsKillDoesNotHoldTheWindow()
{
#ifdef Q_OS_LINUX
    HeldFileSystem held;
    if (!held.error().isEmpty())
        QSKIP(qPrintable(held.error()));
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy finished(&window, &MainWindow::probesFinished);
    window.probeFile(held.heldFile());
    QVERIFY(held.waitUntilHeld());
    const QList<qint64> tools = fake.runningProcesses();
    QCOMPARE(tools.size(), 1);

    QTest::keyClick(&window, Qt::Key_Escape);
    // The killed tool is still there, and the window answers: it paints what it is asked to.
    QVERIFY(FakeProbeFixture::isRunning(tools[0]));
    QElapsedTimer sincePaintRequest;
    sincePaintRequest.start();
    QImage painted = window.grab().toImage();
    QVERIFY(!painted.isNull());
    reportArea(window)->setPlainText(u"painted while the tool is held"_s);
    painted = reportArea(window)->viewport()->grab().toImage();
    QVERIFY2(sincePaintRequest.elapsed() < 1000, qPrintable(QString::number(sincePaintRequest.elapsed())));
    QElapsedTimer sinceClose;
    sinceClose.start();
    window.close();
    QVERIFY2(sinceClose.elapsed() < 1000, qPrintable(QString::number(sinceClose.elapsed())));
    QVERIFY(!window.isVisible());
    qInfo("a paint took %lld ms and a close %lld ms while the tool was held", sincePaintRequest.elapsed(),
          sinceClose.elapsed());
    // The run is over without the tool, which the system still holds.
    QVERIFY(finished.wait(int(PromptMs)));
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(held.heldFile(), StoppedNotice));
    QVERIFY(FakeProbeFixture::isRunning(tools[0]));

    held.release();
    QTRY_COMPARE_WITH_TIMEOUT(FakeProbeFixture::childProcesses(), QList<qint64>(), int(PromptMs));
#else
    QSKIP("The held file system is a FUSE file system of the tests' own");
#endif
}

// SIGTERM (a session ending) while the killed tool is held: the program is gone at once; the
// system ends the tool when it lets go of it.
void TestMainWindow::closedProgramDoesNotWaitForAHeldTool()
{
#ifdef Q_OS_LINUX
    HeldFileSystem held;
    if (!held.error().isEmpty())
        QSKIP(qPrintable(held.error()));
    FakeProbeFixture fake;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QString::fromLatin1(ProgramSwitch), fake.toolPath(), held.heldFile()});
    QVERIFY(program.waitForStarted(int(PromptMs)));
    QVERIFY(held.waitUntilHeld());
    QVERIFY(program.processId() > 0);

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(int(PromptMs)));
    qInfo("the program was gone %lld ms after SIGTERM", sinceSignal.elapsed());
    QVERIFY2(sinceSignal.elapsed() < 1000, qPrintable(QString::number(sinceSignal.elapsed())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Its tool, still held, is left to the system.
    QCOMPARE(fake.runningProcesses().size(), 1);

    held.release();
    QVERIFY(fake.waitUntilNoneRunning());
#else
    QSKIP("The held file system is a FUSE file system of the tests' own");
#endif
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 4 && QByteArrayView(argv[1]) == ProgramSwitch) {
        MainWindow window(QString::fromLocal8Bit(argv[2]));
        const TerminationSignals endOnSignal;
        window.show();
        window.probeFile(QString::fromLocal8Bit(argv[3]));
        return QApplication::exec();
    }
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
