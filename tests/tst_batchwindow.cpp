#include "fakeprobefixture.h"
#include "mainwindow.h"
#include "probewait.h"
#include "shownreport.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QPlainTextEdit *reportArea(const MainWindow &window)
{
    return window.findChild<QPlainTextEdit *>(u"report"_s);
}

QComboBox *chooser(const MainWindow &window)
{
    return window.findChild<QComboBox *>(u"reportChooser"_s);
}

QPushButton *stopButton(const MainWindow &window)
{
    return window.findChild<QPushButton *>(u"stopButton"_s);
}

// Keys as the keyboard delivers them: to an open popup first, else to the focused widget.
void press(QKeyCombination key)
{
    QTest::keyClick(static_cast<QWidget *>(nullptr), key.key(), key.keyboardModifiers());
}

QStringList listed(const QComboBox &list)
{
    QStringList items;
    for (int index = 0; index < list.count(); ++index)
        items.append(list.itemText(index));
    return items;
}

// Opens the list with a click and clicks its entry at index.
void chooseWithMouse(QComboBox *list, int index)
{
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView *view = list->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    // A release this soon after the press that opened the list would be taken for the end of that
    // press, dragged onto an entry; a person's second click comes later.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(index, 0)).center());
    QTRY_VERIFY(!view->isVisible());
}

const QString StoppedNotice = u"[Probe stopped: the tool was ended before it had finished.]"_s;

// How a person goes from the report shown to the one at index.
using Go = std::function<void(MainWindow &, int from, int to)>;

// Stops the run in progress as a person would.
using Stop = std::function<void(MainWindow &)>;

} // namespace

Q_DECLARE_METATYPE(Go)
Q_DECLARE_METATYPE(Stop)

class TestBatchWindow : public QObject
{
    Q_OBJECT

private slots:
    void everyReportOfTheBatchWithinReach_data();
    void everyReportOfTheBatchWithinReach();
    void stoppedBatchNamesTheFilesNotProbed_data();
    void stoppedBatchNamesTheFilesNotProbed();
    void refreshProbesTheShownFileAgain();
    void newReportIsAnnounced();
};

void TestBatchWindow::everyReportOfTheBatchWithinReach_data()
{
    QTest::addColumn<Go>("go");

    QTest::newRow("Alt+Left and Alt+Right") << Go([](MainWindow &, int from, int to) {
        for (; from > to; --from)
            press(Qt::ALT | Qt::Key_Left);
        for (; from < to; ++from)
            press(Qt::ALT | Qt::Key_Right);
    });
    QTest::newRow("the list, by mouse") << Go(
        [](const MainWindow &window, int, int to) { chooseWithMouse(chooser(window), to); });
}

// A batch of five: a report, a file that cannot be read, a tool that crashes, another report,
// and a file whose run cannot start, as the tool has gone.
void TestBatchWindow::everyReportOfTheBatchWithinReach()
{
    QFETCH(Go, go);
    FakeProbeFixture fake;
    const QString tool = fake.toolLink();
    MainWindow window(tool);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QStringList paths{fake.script(u"a.mp4"_s, QByteArray(), "Input #0, first"), fake.path(u"missing.mp4"_s),
                            fake.script(u"crash.mp4"_s, "crash", "Input #0, broken"),
                            fake.script(u"d.mkv"_s, "linger=1000", "Input #0, fourth"),
                            fake.script(u"e.mp4"_s, QByteArray(), "Input #0, fifth")};
    // Once the fourth run has started, the tool goes, so that the fifth cannot start; the fourth
    // lasts a while, for the removal to come first.
    QTimer removal;
    QObject::connect(&removal, &QTimer::timeout, &removal, [&] {
        if (fake.probedPaths().size() == 4 && QFile::remove(tool))
            removal.stop();
    });
    removal.start(10);

    QVERIFY(probedAfter(window, [&] { window.openFiles(paths, {}); }));

    QCOMPARE(fake.probedPaths(), (QStringList{paths[0], QString(), paths[2], paths[3]}));
    QCOMPARE(listed(*chooser(window)),
             (QStringList{u"1 of 5: a.mp4"_s, u"2 of 5: missing.mp4"_s, u"3 of 5: crash.mp4 — crashed"_s,
                          u"4 of 5: d.mkv"_s, u"5 of 5: e.mp4 — could not start"_s}));
    QVERIFY(chooser(window)->isVisible());
    // What each shows, tested by its start where the rest depends on the system.
    const QStringList shown{shownReport(paths[0], u" first"_s),
                            shownReport(paths[1], QDir::toNativeSeparators(paths[1]) + u": No such file or directory"),
                            shownReport(paths[2], u" broken\n[The probe tool crashed ("_s),
                            shownReport(paths[3], u" fourth"_s),
                            shownReport(paths[4], u"Cannot start the probe tool "_s)};
    const auto showsReport = [&](int index) {
        return chooser(window)->currentIndex() == index && reportArea(window)->toPlainText().startsWith(shown[index])
            && (index == 2 || index == 4 || reportArea(window)->toPlainText() == shown[index]);
    };
    // The last report is shown, as after one file.
    QVERIFY2(showsReport(4), qPrintable(reportArea(window)->toPlainText()));
    reportArea(window)->setFocus();

    // Every report in turn, from the last back to the first and on to the last again.
    int at = 4;
    for (const int to : {3, 2, 1, 0, 2, 4, 1}) {
        go(window, at, to);
        at = to;
        QVERIFY2(showsReport(to), qPrintable(QString::number(to) + u": "_s + reportArea(window)->toPlainText()));
        // Save and Find act on the report shown, where there is one.
        QCOMPARE(window.findChild<QAction *>(u"saveReportAction"_s)->isEnabled(), to != 4);
    }
    // Nothing lies before the first or after the last.
    go(window, 1, 0);
    press(Qt::ALT | Qt::Key_Left);
    QVERIFY(showsReport(0));
    QVERIFY(!window.findChild<QAction *>(u"previousReportAction"_s)->isEnabled());
    // The keys were for the window; the report took none of them.
    QCOMPARE(fake.probedPaths().size(), 4);
}

void TestBatchWindow::stoppedBatchNamesTheFilesNotProbed_data()
{
    QTest::addColumn<Stop>("stop");

    QTest::newRow("Esc") << Stop([](MainWindow &window) { QTest::keyClick(&window, Qt::Key_Escape); });
    // Through the window, as the window system delivers it, where the other clicks are refused.
    QTest::newRow("a click on Stop") << Stop([](MainWindow &window) {
        QPushButton *stop = stopButton(window);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, stop->mapTo(&window, stop->rect().center()));
    });
    QTest::newRow("Tab to Stop, then Enter") << Stop([](const MainWindow &window) {
        reportArea(window)->setFocus();
        press(Qt::Key_Tab);
        if (QApplication::focusWidget() == stopButton(window))
            press(Qt::Key_Return);
    });
    QTest::newRow("the press action of assistive technology") << Stop([](const MainWindow &window) {
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(stopButton(window));
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
}

void TestBatchWindow::stoppedBatchNamesTheFilesNotProbed()
{
    QFETCH(Stop, stop);
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QStringList paths{fake.script(u"hung.mp4"_s, "hang", "Input #0, partial"),
                            fake.script(u"next.mp4"_s, QByteArray(), "Input #0, next"),
                            fake.script(u"last.mp4"_s, QByteArray(), "Input #0, last")};
    QString progress;
    bool stopBelowText = false;
    onToolWaiting(fake, &window, [&](qint64) {
        progress = reportArea(window)->toPlainText();
        const QPushButton *button = stopButton(window);
        stopBelowText = button->isVisible()
            && button->geometry().top()
                > reportArea(window)->cursorRect(QTextCursor(reportArea(window)->document())).bottom();
        stop(window);
    });
    // Should the run not stop, closing the window does, and the test fails rather than hangs.
    QTimer::singleShot(ProbesTimeoutMs / 2, &window, &QWidget::close);

    QVERIFY(probedAfter(window, [&] { window.openFiles(paths, {}); }));

    QVERIFY(window.isVisible());
    QCOMPARE(progress,
             QString(u"Probing " + QDir::toNativeSeparators(paths[0])
                     + u"\nfile 1 of 3\nEsc or the Stop button stops the probe."));
    QVERIFY(stopBelowText);
    QVERIFY(!stopButton(window)->isVisible());
    QCOMPARE(fake.probedPaths(), QStringList{paths[0]});
    QCOMPARE(reportArea(window)->toPlainText(),
             shownReport(paths[0],
                         u" partial\n"_s + StoppedNotice
                             + u"\n[2 files were not probed, as the probe was stopped before them:]\n"
                             + QDir::toNativeSeparators(paths[1]) + u'\n' + QDir::toNativeSeparators(paths[2])));
    QCOMPARE(listed(*chooser(window)),
             (QStringList{u"1 of 3: hung.mp4 — stopped"_s, u"2 of 3: next.mp4 — not probed (stopped before it)"_s,
                          u"3 of 3: last.mp4 — not probed (stopped before it)"_s}));
    // The keys are the report's again.
    QCOMPARE(QApplication::focusWidget(), reportArea(window));
    press(Qt::ALT | Qt::Key_Right);
    QCOMPARE(reportArea(window)->toPlainText(),
             shownReport(paths[1], u"[Not probed: the probe was stopped before this file's turn.]"_s));
}

void TestBatchWindow::refreshProbesTheShownFileAgain()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QStringList paths{fake.script(u"a.mp4"_s, QByteArray(), "Input #0, first"),
                            fake.script(u"b.mp4"_s, QByteArray(), "Input #0, second"),
                            fake.script(u"c.mp4"_s, QByteArray(), "Input #0, third")};
    QVERIFY(probedAfter(window, [&] { window.openFiles(paths, {}); }));
    press(Qt::ALT | Qt::Key_Left);
    fake.script(u"b.mp4"_s, QByteArray(), "Input #0, changed");

    QVERIFY(probedAfter(window, [] { press(Qt::Key_F5); }));

    QCOMPARE(fake.probedPaths(), (QStringList{paths[0], paths[1], paths[2], paths[1]}));
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(paths[1], u" changed"_s));
    QCOMPARE(listed(*chooser(window)), (QStringList{u"1 of 3: a.mp4"_s, u"2 of 3: b.mp4"_s, u"3 of 3: c.mp4"_s}));
    QCOMPARE(chooser(window)->currentIndex(), 1);
    // The others are kept as they were.
    press(Qt::ALT | Qt::Key_Left);
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(paths[0], u" first"_s));
    press(Qt::ALT | Qt::Key_Right);
    press(Qt::ALT | Qt::Key_Right);
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(paths[2], u" third"_s));
}

// The report area's name says which report it holds; Qt announces each new name to assistive
// technology (on Linux as AT-SPI's accessible-name change, which Orca reads for the focused
// object). The progress of a run leaves it as it was.
void TestBatchWindow::newReportIsAnnounced()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QAccessibleInterface *report = QAccessible::queryAccessibleInterface(reportArea(window));
    // The first run lasts a while after printing, for its name to be read during it.
    const QStringList paths{fake.script(u"a.mp4"_s, "linger=1000", "Input #0, first"),
                            fake.script(u"b.mp4"_s, "crash", "Input #0, second")};
    QString nameDuringRun;
    onToolWaiting(fake, &window, [&](qint64) { nameDuringRun = report->text(QAccessible::Name); });

    QVERIFY(probedAfter(window, [&] { window.openFiles(paths, {}); }));

    QCOMPARE(nameDuringRun, u"Report"_s);
    QCOMPARE(report->text(QAccessible::Name), u"Report: 2 of 2: b.mp4 — crashed"_s);
    press(Qt::ALT | Qt::Key_Left);
    QCOMPARE(report->text(QAccessible::Name), u"Report: 1 of 2: a.mp4"_s);
}

QTEST_MAIN(TestBatchWindow)
#include "tst_batchwindow.moc"
