/*
 * Tests the find bar of MainWindow through keys and clicks. Ctrl+F must open the bar and put the
 * focus in its field. Each table row's Steps then types text, presses F3 or Enter (with or without
 * Shift) or clicks the bar's buttons. The test then checks the report's selection, where it
 * starts, and the status label. Keys go to whichever widget has the focus, so a step's effect
 * depends on where earlier steps left it. The report text is fixed, and the constants below give
 * the offsets of its matches.
 */
#include "mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Three matches of "stream" at these places, whatever the case, and one of "Stream #0:1".
const QString Report = u"Stream #0:0: Video: h264\n"
                       "Stream #0:1: Audio: aac\n"
                       "  stream end\n"_s;
// The first line's "Stream" starts the text.
constexpr int First = 0;
// "Stream #0:0: Video: h264" is 24 characters; with its line feed the second line starts at 25.
constexpr int Second = 25;
// The third line starts at 49, after the second's 23 characters and line feed; two spaces then
// bring "stream" to 51.
constexpr int Third = 51;
// No offset is compared for this value; the selection must then be empty.
constexpr int NoMatch = -1;

// Keys as the keyboard delivers them: to the focused widget.
void press(QKeyCombination key)
{
    // The focused widget gets the key, so the steps act on whatever earlier clicks or keys
    // focused.
    QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
}

void type(const QString &text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
}

// findChild by object name; it yields null if no child has that name.
template <typename T> T *child(const MainWindow &window, const QString &name)
{
    return window.findChild<T *>(name);
}

} // namespace

using Steps = std::function<void(const MainWindow &)>;
// Registered so that Steps can be a column of the test table.
Q_DECLARE_METATYPE(Steps)

class TestFindBar : public QObject
{
    Q_OBJECT

private slots:
    void findsInTheReport_data();
    void findsInTheReport();
    void escClosesTheBarAndGivesTheKeysBack();
};

void TestFindBar::findsInTheReport_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("matchAt");
    QTest::addColumn<QString>("matched");
    QTest::addColumn<QString>("status");

    const auto click = [](const MainWindow &window, const QString &button) {
        QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
    };
    // The search starts as the letters are typed, with no key to confirm it.
    QTest::newRow("typed: the first match")
        << Steps([](const MainWindow &) { type(u"stream"_s); }) << First << u"Stream"_s << QString();
    QTest::newRow("case does not count") << Steps([](const MainWindow &) { type(u"STREAM"_s); }) << First << u"Stream"_s
                                         << QString();
    // A click on the box moves the focus to it, so the field is clicked again before typing; with
    // the case matched, only the lower-case match at 51 is found.
    QTest::newRow("match case") << Steps([](const MainWindow &window) {
        QTest::mouseClick(child<QCheckBox>(window, u"matchCaseBox"_s), Qt::LeftButton);
        QTest::mouseClick(child<QLineEdit>(window, u"findField"_s), Qt::LeftButton);
        type(u"stream"_s);
    }) << Third << u"stream"_s << QString();
    // Each typed letter searches again; the whole text matches only at 25.
    QTest::newRow("the match grows where it stands")
        << Steps([](const MainWindow &) { type(u"Stream #0:1"_s); }) << Second << u"Stream #0:1"_s << QString();
    // F3 twice goes 0, 25, 51; Shift+F3 goes back to 25.
    QTest::newRow("F3, F3, Shift+F3") << Steps([](const MainWindow &) {
        type(u"stream"_s);
        press(Qt::Key_F3);
        press(Qt::Key_F3);
        press(Qt::SHIFT | Qt::Key_F3);
    }) << Second << u"Stream"_s << QString();
    QTest::newRow("Enter, Enter, Shift+Enter") << Steps([](const MainWindow &) {
        type(u"stream"_s);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        press(Qt::SHIFT | Qt::Key_Return);
    }) << Second << u"Stream"_s << QString();
    QTest::newRow("Next, Next, Previous") << Steps([click](const MainWindow &window) {
        type(u"stream"_s);
        click(window, u"findNextButton"_s);
        click(window, u"findNextButton"_s);
        click(window, u"findPreviousButton"_s);
    }) << Second << u"Stream"_s << QString();
    // The only "Audio" is at 25 + 13 = 38; F3 from it wraps round to the same match and says so.
    QTest::newRow("next, past the end") << Steps([](const MainWindow &) {
        type(u"audio"_s);
        press(Qt::Key_F3);
    }) << Second + 13 << u"Audio"_s << u"Continued from the start"_s;
    // Shift+F3 from the first match wraps to the last one, at 51.
    QTest::newRow("previous, past the start") << Steps([](const MainWindow &) {
        type(u"stream"_s);
        press(Qt::SHIFT | Qt::Key_F3);
    }) << Third << u"stream"_s << u"Continued from the end"_s;
    QTest::newRow("not found") << Steps([](const MainWindow &) { type(u"streams"_s); }) << NoMatch << QString()
                               << u"Not found"_s;
    QTest::newRow("F3, not found") << Steps([](const MainWindow &) {
        type(u"subtitle"_s);
        press(Qt::Key_F3);
    }) << NoMatch << QString() << u"Not found"_s;
    // Six backspaces empty the field: nothing is selected and the status is cleared.
    QTest::newRow("letters taken away, nothing to find") << Steps([](const MainWindow &) {
        type(u"audiox"_s);
        for (int i = 0; i < 6; ++i)
            press(QKeyCombination(Qt::Key_Backspace));
    }) << NoMatch << QString() << QString();
}

// Ctrl+F opens the bar, the keys go into its field, and what is found is selected in the report.
void TestFindBar::findsInTheReport()
{
    QFETCH(Steps, steps);
    QFETCH(int, matchAt);
    QFETCH(QString, matched);
    QFETCH(QString, status);
    // No probe runs here, since the report text is set directly, so the tool path is never used.
    MainWindow window(u"no tool"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *report = child<QPlainTextEdit>(window, u"report"_s);
    report->setPlainText(Report);
    QVERIFY(!child<QWidget>(window, u"findBar"_s)->isVisible());

    press(Qt::CTRL | Qt::Key_F);
    QVERIFY(child<QWidget>(window, u"findBar"_s)->isVisible());
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(window, u"findField"_s));
    steps(window);

    const QTextCursor selection = report->textCursor();
    QCOMPARE(selection.selectedText(), matched);
    // An empty selection has no meaningful start, so the offset is checked only where a match is
    // expected.
    if (matchAt != NoMatch)
        QCOMPARE(selection.selectionStart(), matchAt);
    QCOMPARE(child<QLabel>(window, u"findStatus"_s)->text(), status);
    // Searching only selects and never changes the text.
    QCOMPARE(report->toPlainText(), Report);
}

// Esc must close the bar and give the focus back to the report with the last match still selected;
// F3 and Ctrl+F then work on the same search text.
void TestFindBar::escClosesTheBarAndGivesTheKeysBack()
{
    MainWindow window(u"no tool"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *report = child<QPlainTextEdit>(window, u"report"_s);
    auto *field = child<QLineEdit>(window, u"findField"_s);
    report->setPlainText(Report);

    press(Qt::CTRL | Qt::Key_F);
    type(u"audio"_s);
    press(QKeyCombination(Qt::Key_Escape));
    QVERIFY(!child<QWidget>(window, u"findBar"_s)->isVisible());
    QCOMPARE(QApplication::focusWidget(), report);
    QCOMPARE(report->textCursor().selectedText(), u"Audio"_s);

    // With the bar closed F3 finds the next match of the same text; Ctrl+F opens the bar with
    // the text selected, so that typing replaces it.
    report->moveCursor(QTextCursor::Start);
    press(QKeyCombination(Qt::Key_F3));
    QCOMPARE(report->textCursor().selectionStart(), Second + 13);
    press(Qt::CTRL | Qt::Key_F);
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->selectedText(), u"audio"_s);
}

// The widgets need a QApplication, which is built before the test object runs.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestFindBar test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_findbar.moc"
