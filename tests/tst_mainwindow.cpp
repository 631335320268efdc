#include "dragsimulation.h"
#include "fakeprobefixture.h"
#include "mediapatterns.h"
#include "p_main.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 PromptMs = 10000;

const QByteArray Report = "ffmpeg version 5.1.6\n"
                          "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'clip.mp4':\n"
                          "  Metadata:\n    title           : T\xc3\xabst\n"
                          "  Duration: 00:00:02.00, start: 0.000000, bitrate: 120 kb/s\n"
                          "At least one output file must be specified\n";
const QString ReportCut = u" mov,mp4,m4a,3gp,3g2,mj2, from 'clip.mp4':\n"
                          "  Metadata:\n    title           : T\u00ebst\n"
                          "  Duration: 00:00:02.00, start: 0.000000, bitrate: 120 kb/s\n"_s;

QPlainTextEdit *reportArea(const Tquorvelmain &window)
{
    return window.findChild<QPlainTextEdit *>(u"memo_main"_s);
}

QAction *action(const Tquorvelmain &window, const QString &name)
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

using Input = std::function<void(Tquorvelmain &, const FakeProbeFixture &)>;

// One notch of a mouse wheel, in eighths of a degree.
constexpr int WheelStep = 120;

// What a person's input could change in the window, and what it could start.
struct Observed
{
    int runs = 0;
    QString text;
    int cursorPosition = 0;
    int scrolled = 0;
    QString rememberedPath;
    bool menuOpen = false;
    QWidget *focus = nullptr;

    bool operator==(const Observed &) const = default;
};

Observed observe(const Tquorvelmain &window, const FakeProbeFixture &fake)
{
    QCoreApplication::processEvents();
    QPlainTextEdit *area = reportArea(window);
    return {.runs = int(fake.probedPaths().size()),
            .text = area->toPlainText(),
            .cursorPosition = area->textCursor().position(),
            .scrolled = area->verticalScrollBar()->value(),
            .rememberedPath = window.rememberedPath(),
            .menuOpen = QApplication::activePopupWidget() != nullptr,
            .focus = QApplication::focusWidget()};
}

// Text long enough to scroll, at its top, with the text cursor at its start: every input of the
// table then changes something when it is taken.
Observed prepareAndObserve(const Tquorvelmain &window, const FakeProbeFixture &fake)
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
int paintedTextHeight(const Tquorvelmain &window)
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

void turnWheel(const Tquorvelmain &window, int notches, Qt::KeyboardModifiers modifiers)
{
    QWidget *viewport = reportArea(window)->viewport();
    const QPointF at = viewport->rect().center();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, notches * WheelStep), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

QList<QWidget *> visibleWindows()
{
    QList<QWidget *> shown = QApplication::topLevelWidgets();
    shown.removeIf([](const QWidget *widget) { return !widget->isVisible(); });
    return shown;
}

} // namespace

Q_DECLARE_METATYPE(Input)

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startsCentredWithItsMenus();
    void showsTheCutReport();
    void refusesInputDuringARunWithoutDisabling_data();
    void refusesInputDuringARunWithoutDisabling();
    void dialogsOfTheWindowTakeInputDuringARun();
    void toolThatCannotStartChangesNothing();
    void refreshRepeatsOnlyAProbedFile_data();
    void refreshRepeatsOnlyAProbedFile();
    void requestsDuringARunStartNothing();
    void loadFileProbesEachChosenFileInOrder();
    void typedNameOfAMissingFileIsProbed();
    void dialogKeepsTheConfirmedFilterAndClearsTheName();
    void closingDuringAHungRunEndsPromptly();
    void keysReachTheReport_data();
    void keysReachTheReport();
    void tabLeavesTheReport_data();
    void tabLeavesTheReport();
    void aboutOpensTheBoxModally();
    void zoomChangesTheReportTextSize_data();
    void zoomChangesTheReportTextSize();
};

void TestMainWindow::startsCentredWithItsMenus()
{
    const FakeProbeFixture fake;
    Tquorvelmain window(fake.toolPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), u"Quorvel 1.2.5"_s);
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
    QCOMPARE(titles, (QStringList{u" &File "_s, u" &Help "_s}));
    QCOMPARE(action(window, u"loadvideo"_s)->text(), u"&Load File"_s);
    QCOMPARE(action(window, u"Refresh1"_s)->text(), u"&Refresh"_s);
    QCOMPARE(action(window, u"Refresh1"_s)->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(action(window, u"Exit1"_s)->text(), u"&Exit"_s);
    QCOMPARE(action(window, u"About1"_s)->text(), u"&About"_s);

    action(window, u"Exit1"_s)->trigger();
    QVERIFY(!window.isVisible());
}

void TestMainWindow::showsTheCutReport()
{
    FakeProbeFixture fake;
    Tquorvelmain window(fake.toolPath());
    const QString path = fake.script(u"T\u00ebst clip.mp4"_s, "chunk=5", Report);

    window.loadvideofile(path);

    QCOMPARE(reportArea(window)->toPlainText(), QString(path + u"\n\n" + ReportCut));
    QCOMPARE(window.collectedText(), QString::fromUtf8(Report).trimmed());
    QCOMPARE(window.rememberedPath(), path);
}

void TestMainWindow::refusesInputDuringARunWithoutDisabling_data()
{
    QTest::addColumn<Input>("input");

    QTest::newRow("F5") << Input(
        [](Tquorvelmain &window, const FakeProbeFixture &) { QTest::keyClick(&window, Qt::Key_F5); });
    QTest::newRow("Alt+F") << Input(
        [](Tquorvelmain &window, const FakeProbeFixture &) { QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier); });
    QTest::newRow("typed text") << Input(
        [](const Tquorvelmain &window, const FakeProbeFixture &) { QTest::keyClicks(reportArea(window), u"typed"_s); });
    QTest::newRow("click on the menu bar") << Input([](Tquorvelmain &window, const FakeProbeFixture &) {
        QMenuBar *bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().constFirst()).center());
    });
    // Through the window, as the window system delivers it: Qt would move the focus first.
    QTest::newRow("click on the report area") << Input([](Tquorvelmain &window, const FakeProbeFixture &) {
        QWidget *viewport = reportArea(window)->viewport();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          viewport->mapTo(&window, viewport->rect().center()));
    });
    QTest::newRow("wheel on the report area") << Input([](const Tquorvelmain &window, const FakeProbeFixture &) {
        QWidget *viewport = reportArea(window)->viewport();
        const QPointF at = viewport->rect().center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -WheelStep), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    });
    QTest::newRow("drop onto the report area") << Input([](const Tquorvelmain &window, const FakeProbeFixture &fake) {
        dragAndDrop(reportArea(window)->viewport(), localFiles({fake.path(u"other.mp4"_s)}));
    });
}

void TestMainWindow::refusesInputDuringARunWithoutDisabling()
{
    QFETCH(Input, input);
    FakeProbeFixture fake;
    Tquorvelmain window(fake.toolPath());
    const QString slow = fake.script(u"slow.mp4"_s, "chunk=10 pause=600", Report);
    const QString other = fake.script(u"other.mp4"_s, QByteArray(), Report);
    // A file probed before, so that Refresh has something to repeat.
    window.loadvideofile(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Away from the report area, so that a click there would take it.
    QWidget *tabs = window.findChild<QTabBar *>();
    tabs->setFocus();
    QStringList disabledDuringRun;
    Observed beforeInput;
    Observed afterInput;
    QTimer::singleShot(100, &window, [&] {
        const QList<QWidget *> controls = window.findChildren<QWidget *>();
        for (QWidget *control : controls) {
            if (control->isVisible() && !control->isEnabled())
                disabledDuringRun.append(control->objectName() + u' '
                                         + QString::fromLatin1(control->metaObject()->className()));
        }
        beforeInput = prepareAndObserve(window, fake);
        input(window, fake);
        afterInput = observe(window, fake);
    });

    window.loadvideofile(slow);

    QCOMPARE(disabledDuringRun, QStringList());
    QVERIFY(window.isEnabled());
    QCOMPARE(afterInput, beforeInput);
    // Nothing was kept for later: the run ended as if no input had come. The run's report also
    // replaced the text put there meanwhile, so the input came during the run.
    QCOMPARE(fake.probedPaths(), (QStringList{other, slow}));
    QCOMPARE(reportArea(window)->toPlainText(), QString(slow + u"\n\n" + ReportCut));
    QCOMPARE(window.rememberedPath(), slow);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(QApplication::focusWidget(), tabs);

    // Afterwards the same input does its work again.
    const Observed idle = prepareAndObserve(window, fake);
    input(window, fake);
    QVERIFY(observe(window, fake) != idle);
    if (QWidget *menu = QApplication::activePopupWidget())
        menu->close();
}

void TestMainWindow::dialogsOfTheWindowTakeInputDuringARun()
{
    FakeProbeFixture fake;
    Tquorvelmain window(fake.toolPath());
    window.show();
    QString typed;
    QTimer::singleShot(100, &window, [&] {
        QDialog dialog(&window);
        dialog.setModal(true);
        auto *field = new QLineEdit(&dialog);
        dialog.show();
        QTest::keyClicks(field, u"name"_s);
        typed = field->text();
    });

    window.loadvideofile(fake.script(u"slow.mp4"_s, "chunk=10 pause=600", Report));

    QCOMPARE(typed, u"name"_s);
}

void TestMainWindow::toolThatCannotStartChangesNothing()
{
    FakeProbeFixture fake;
    const QString tool = fake.toolLink();
    Tquorvelmain window(tool);
    const QString first = fake.script(u"first.mp4"_s, QByteArray(), Report);
    window.loadvideofile(first);
    const QString report = reportArea(window)->toPlainText();

    QFile::remove(tool);
    QElapsedTimer timer;
    timer.start();
    window.loadvideofile(fake.script(u"second.mp4"_s, QByteArray(), "other"));
    QVERIFY(timer.elapsed() < PromptMs);
    QCOMPARE(reportArea(window)->toPlainText(), report);
    QCOMPARE(window.collectedText(), QString::fromUtf8(Report).trimmed());
    QCOMPARE(window.rememberedPath(), first);
    QVERIFY(window.isEnabled());

    // Once the tool is back, the next run works.
    fake.toolLink();
    action(window, u"Refresh1"_s)->trigger();
    QCOMPARE(fake.probedPaths(), (QStringList{first, first}));
}

void TestMainWindow::refreshRepeatsOnlyAProbedFile_data()
{
    QTest::addColumn<bool>("loadFirst");
    QTest::addColumn<bool>("toolStarts");
    QTest::addColumn<bool>("repeats");

    QTest::newRow("F5 first") << false << true << false;
    QTest::newRow("F5 after a run whose tool did not start") << true << false << false;
    QTest::newRow("F5 after a run") << true << true << true;
}

// Refresh repeats a file that was probed, never the remembered path's initial text: a file of
// that name in the working folder is not probed.
void TestMainWindow::refreshRepeatsOnlyAProbedFile()
{
    QFETCH(bool, loadFirst);
    QFETCH(bool, toolStarts);
    QFETCH(bool, repeats);
    FakeProbeFixture fake;
    const QString tool = fake.toolLink();
    Tquorvelmain window(tool);
    fake.script(u"Label1"_s, QByteArray(), "Input #0, an unrelated file");
    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(fake.path(QString())));
    const auto restore = qScopeGuard([&workingFolder] { QDir::setCurrent(workingFolder); });
    const QString clip = fake.script(u"clip.mp4"_s, QByteArray(), Report);
    QStringList probed;
    if (loadFirst) {
        if (!toolStarts)
            QFile::remove(tool);
        window.loadvideofile(clip);
        fake.toolLink();
        if (toolStarts)
            probed << clip;
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString shown = reportArea(window)->toPlainText();

    QCOMPARE(action(window, u"Refresh1"_s)->isEnabled(), repeats);
    press(Qt::Key_F5);
    // File, Refresh from the keyboard: Alt+F, R.
    press(Qt::ALT | Qt::Key_F);
    QVERIFY(QApplication::activePopupWidget());
    press(Qt::Key_R);
    if (QWidget *menu = QApplication::activePopupWidget())
        menu->close();

    if (repeats)
        probed << clip << clip;
    QCOMPARE(fake.probedPaths(), probed);
    QCOMPARE(reportArea(window)->toPlainText(), repeats ? QString(clip + u"\n\n" + ReportCut) : shown);
}

void TestMainWindow::requestsDuringARunStartNothing()
{
    FakeProbeFixture fake;
    Tquorvelmain window(fake.toolPath());
    // A file probed before, so that Refresh has something to repeat.
    const QString first = fake.script(u"first.mp4"_s, QByteArray(), Report);
    window.loadvideofile(first);
    window.show();
    bool dialogOpened = false;
    QTimer::singleShot(100, &window, [&] {
        action(window, u"Refresh1"_s)->trigger();
        action(window, u"loadvideo"_s)->trigger();
        window.loadvideofile(fake.path(u"nested.mp4"_s));
        dialogOpened = QApplication::activeModalWidget() != nullptr;
    });

    const QString slow = fake.script(u"slow.mp4"_s, "chunk=10 pause=600", Report);
    window.loadvideofile(slow);

    QVERIFY(!dialogOpened);
    QCOMPARE(fake.probedPaths(), (QStringList{first, slow}));
    QCOMPARE(reportArea(window)->toPlainText(), QString(slow + u"\n\n" + ReportCut));
}

void TestMainWindow::loadFileProbesEachChosenFileInOrder()
{
    FakeProbeFixture fake;
    const QString tool = fake.toolLink();
    Tquorvelmain window(tool);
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

    action(window, u"loadvideo"_s)->trigger();

    QCOMPARE(fake.probedPaths(), (QStringList{c, a, b}));
    QCOMPARE(reportArea(window)->toPlainText(), QString(b + u"\n\n second"));
    QCOMPARE(window.rememberedPath(), b);
}

void TestMainWindow::typedNameOfAMissingFileIsProbed()
{
    FakeProbeFixture fake;
    Tquorvelmain window(fake.toolPath());
    window.show();
    onFileDialog([&](QFileDialog *dialog) {
        dialog->setDirectory(fake.path(QString()));
        QTest::keyClicks(nameField(dialog), u"missing.mp4"_s);
        QTest::keyClick(nameField(dialog), Qt::Key_Return);
    });

    action(window, u"loadvideo"_s)->trigger();

    // The tool opens nothing, and names the path it was given in its answer.
    const QString missing = fake.path(u"missing.mp4"_s);
    QCOMPARE(fake.probedPaths(), QStringList{QString()});
    QCOMPARE(reportArea(window)->toPlainText(), QString(missing + u"\n\n" + missing + u": No such file or directory"));
}

void TestMainWindow::dialogKeepsTheConfirmedFilterAndClearsTheName()
{
    FakeProbeFixture fake;
    Tquorvelmain window(fake.toolPath());
    window.show();
    const QString clip = fake.script(u"clip.mp4"_s, QByteArray(), Report);
    QAction *loadFile = action(window, u"loadvideo"_s);
    const QString all = u"All Audio and Video Files"_s;
    const QString video = u"Video Files"_s;
    const QStringList choices = nameFiltersFromFilter(MediaOpenFilter());
    // The filter box shows the descriptions only.
    QString filterAtOpening;
    QString nameAtOpening;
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
        loadFile->trigger();
    };

    open(2, true);
    QCOMPARE(filterAtOpening, all);
    QCOMPARE(nameAtOpening, QString());
    QCOMPARE(fake.probedPaths(), QStringList{clip});

    open(1, false);
    QCOMPARE(filterAtOpening, video);
    QCOMPARE(nameAtOpening, QString());
    QCOMPARE(fake.probedPaths(), QStringList{clip});

    open(0, true);
    QCOMPARE(filterAtOpening, video);
    QCOMPARE(nameAtOpening, QString());
    QCOMPARE(fake.probedPaths(), (QStringList{clip, clip}));
}

void TestMainWindow::closingDuringAHungRunEndsPromptly()
{
    FakeProbeFixture fake;
    Tquorvelmain window(fake.toolPath());
    window.show();
    bool bothRan = false;
    QTimer::singleShot(200, &window, [&] {
        bothRan = fake.waitUntilRunning(2);
        window.close();
    });
    QElapsedTimer timer;
    timer.start();

    window.loadvideofile(fake.script(u"hung.mp4"_s, "ignore-term child hang", "Input #0, partial"));

    QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!window.isVisible());
    QCOMPARE(reportArea(window)->toPlainText(), QString(fake.path(u"hung.mp4"_s) + u"\n\n partial"));
    QVERIFY(bothRan);
    QVERIFY(fake.waitUntilNoneRunning());
    QCOMPARE(FakeProbeFixture::childProcesses(), QList<qint64>());

    // A closing window starts no further run.
    window.loadvideofile(fake.path(u"hung.mp4"_s));
    QCOMPARE(fake.probedPaths().size(), 1);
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
    Tquorvelmain window(fake.toolPath());
    const QString first = fake.script(u"first.mp4"_s, QByteArray(), "Input #0, first");
    const QString second = fake.script(u"second.mp4"_s, QByteArray(), "Input #0, second");
    window.loadvideofile(first);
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
        action(window, u"loadvideo"_s)->trigger();
        QVERIFY(dialogActive);
    }

    const QString expected = loadFile ? QString(second + u"\n\n second") : QString(first + u"\n\n first");
    QCOMPARE(reportArea(window)->toPlainText(), expected);
    QCOMPARE(visibleWindows(), QList<QWidget *>{&window});
    QCOMPARE(copiedWithKeys(), expected);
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
    Tquorvelmain window(fake.toolPath());
    const QString clip = fake.script(u"clip.mp4"_s, QByteArray(), Report);
    window.loadvideofile(clip);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    reportArea(window)->setFocus();

    press(Qt::CTRL | Qt::Key_A);
    press(key);

    QCOMPARE(reportArea(window)->toPlainText(), QString(clip + u"\n\n" + ReportCut));
    QVERIFY(QApplication::focusWidget());
    QVERIFY(QApplication::focusWidget() != reportArea(window));
    QVERIFY(window.isAncestorOf(QApplication::focusWidget()));
}

void TestMainWindow::aboutOpensTheBoxModally()
{
    const FakeProbeFixture fake;
    Tquorvelmain window(fake.toolPath());
    window.show();
    QString openedTitle;
    QTimer::singleShot(10, &window, [&openedTitle] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        openedTitle = box->windowTitle();
        box->close();
    });

    action(window, u"About1"_s)->trigger();

    QCOMPARE(openedTitle, u"About"_s);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::zoomChangesTheReportTextSize_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<int>("change");

    const auto keys = [](const QList<QKeyCombination> &combinations) {
        return Input([combinations](Tquorvelmain &, const FakeProbeFixture &) {
            for (const QKeyCombination key : combinations)
                press(key);
        });
    };
    const auto wheel = [](int notches, Qt::KeyboardModifiers modifiers) {
        return Input([notches, modifiers](const Tquorvelmain &window, const FakeProbeFixture &) {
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
        Tquorvelmain window(fake.toolPath());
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
    Tquorvelmain next(fake.toolPath());
    next.show();
    QVERIFY(QTest::qWaitForWindowActive(&next));
    reportArea(next)->setPlainText(text);
    QCOMPARE(paintedTextHeight(next), startHeight);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
