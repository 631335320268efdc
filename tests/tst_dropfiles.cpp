/*
 * Tests which local files a MainWindow takes when they are dragged onto the report area's
 * viewport, and what it then probes and shows. Each test builds a FakeProbeFixture and a window on
 * the fixture's tool. The fixture's script() returns the path of a file made for a given name,
 * directives and tool output, and its probedPaths() lists the paths the tool was run on, in order.
 * A drag goes through dragAndDrop, whose DragOutcome says whether enter, move and drop were
 * accepted and with which action. probedAfter runs an action and waits for the probes it starts;
 * the tests pass a timeout of 0 where no probe may start.
 */
#include "dragsimulation.h"
#include "fakeprobefixture.h"
#include "mainwindow.h"
#include "probewait.h"
#include "shownreport.h"

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Every test drags onto this widget, found by its object name; findChild yields null if no child
// has that name.
QPlainTextEdit *reportArea(const MainWindow &window)
{
    return window.findChild<QPlainTextEdit *>(u"report"_s);
}

} // namespace

// Each slot builds its own fixture and window, so no report, probe list or run carries over from
// one test to the next.
class TestDropFiles : public QObject
{
    Q_OBJECT

private slots:
    void mediaFilesAreProbedInOrder();
    void takenAsACopyOnlyWhenOffered_data();
    void takenAsACopyOnlyWhenOffered();
    void takenOnlyWithAMediaName_data();
    void takenOnlyWithAMediaName();
    void folderIsLookedUpOnlyOnTheDrop();
    void longPathIsProbedWhole();
    void dropDuringARunStartsNothing();
    void dragsOfNoLocalFileAreRefused();
};

// Five entries are dropped at once: a text file and a folder with a media name are skipped, and
// the other three are probed in the order they were dragged.
void TestDropFiles::mediaFilesAreProbedInOrder()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    const QString a = fake.script(u"a.mp4"_s, QByteArray(), "Input #0, first");
    const QString notes = fake.script(u"notes.txt"_s, QByteArray(), "Input #0, never");
    const QString concert = fake.path(u"Concert.avi"_s);
    QVERIFY(QDir().mkdir(concert));
    const QString b = fake.script(u"b.mkv"_s, QByteArray(), "Input #0, second");
    // The upper-case extension is still taken as media, so extensions match whatever their case.
    const QString c = fake.script(u"c.MP3"_s, "chunk=3", "Input #0, third\n");

    DragOutcome result;
    QVERIFY(probedAfter(window, [&] {
        result = dragAndDrop(reportArea(window)->viewport(), localFiles({a, notes, concert, b, c}));
    }));

    QVERIFY(result.enterAccepted && result.moveAccepted && result.dropAccepted);
    // A folder is no media file, whatever its name.
    QCOMPARE(fake.probedPaths(), (QStringList{a, b, c}));
    // Only the last probe's report stays in the area; the earlier two were replaced in turn.
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(c, u" third"_s));
    QVERIFY(window.isEnabled());

    // Refresh repeats the last file of the batch, c, and not the whole drop, so c appears a fourth
    // time.
    QVERIFY(probedAfter(window, [&window] { window.findChild<QAction *>(u"refreshAction"_s)->trigger(); }));
    QCOMPARE(fake.probedPaths(), (QStringList{a, b, c, c}));
}

// A drop is taken only where the source offers CopyAction, alone or with other actions; move or
// link alone is refused.
void TestDropFiles::takenAsACopyOnlyWhenOffered_data()
{
    QTest::addColumn<int>("offered");
    QTest::addColumn<bool>("taken");

    // Shift held, as a file manager asks for a move; a source that offers no copy would delete the
    // file once told "move".
    QTest::newRow("copy only") << int(Qt::CopyAction) << true;
    QTest::newRow("move only") << int(Qt::MoveAction) << false;
    QTest::newRow("link only") << int(Qt::LinkAction) << false;
    QTest::newRow("copy and move") << int(Qt::CopyAction | Qt::MoveAction) << true;
    QTest::newRow("copy, move and link") << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << true;
}

void TestDropFiles::takenAsACopyOnlyWhenOffered()
{
    QFETCH(int, offered);
    QFETCH(bool, taken);

    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    const QString clip = fake.script(u"clip.mp4"_s, QByteArray(), "Input #0, x");

    DragOutcome result;
    // Where the drop must be refused, a timeout of 0 keeps the test from waiting for a probe that
    // must never start.
    const bool probedClip = probedAfter(
        window,
        [&] {
            result = dragAndDrop(reportArea(window)->viewport(), localFiles({clip}), Qt::DropActions(offered),
                                 Qt::ShiftModifier);
        },
        taken ? ProbesTimeoutMs : 0);

    QCOMPARE(result.enterAccepted, taken);
    QCOMPARE(result.moveAccepted, taken);
    QCOMPARE(result.dropAccepted, taken);
    // A taken drop always ends as a copy, even with Shift held to ask for a move.
    QCOMPARE(result.action, taken ? Qt::CopyAction : Qt::IgnoreAction);
    QCOMPARE(probedClip, taken);
    QCOMPARE(fake.probedPaths(), taken ? QStringList{clip} : QStringList{});
}

// Each row lists the names dropped and, in drop order, those expected to be probed.
void TestDropFiles::takenOnlyWithAMediaName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("probed");

    const QStringList audio{u"talk.opus"_s, u"song.oga"_s, u"book.m4b"_s, u"loop.caf"_s, u"voice.weba"_s};
    const QStringList video{u"film.m2ts"_s, u"clip.ogv"_s, u"take.mxf"_s, u"phone.3g2"_s, u"old.f4v"_s};
    QTest::newRow("only names that are not media")
        << QStringList{u"notes.txt"_s, u"README"_s, u"photos"_s} << QStringList{};
    QTest::newRow("newer audio formats") << audio << audio;
    QTest::newRow("newer video formats") << video << video;
    QTest::newRow("one media name among others")
        << QStringList{u"notes.txt"_s, u"talk.opus"_s, u"README"_s} << QStringList{u"talk.opus"_s};
}

// The pointer promises a drop only where the drop probes something.
void TestDropFiles::takenOnlyWithAMediaName()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, probed);

    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QStringList paths;
    // Each file's tool output names it, so a probe of the wrong file would show in the report.
    for (const QString &name : std::as_const(names))
        paths << fake.script(name, QByteArray(), "Input #0, " + name.toUtf8());
    QStringList probedPaths;
    for (const QString &name : std::as_const(probed))
        probedPaths << fake.path(name);

    // The drag is accepted only if at least one dropped name is media, so enter and drop
    // acceptance follow whether anything gets probed.
    const bool taken = !probed.isEmpty();
    DragOutcome result;
    const bool probedAny = probedAfter(
        window, [&] { result = dragAndDrop(reportArea(window)->viewport(), localFiles(paths)); },
        taken ? ProbesTimeoutMs : 0);

    QCOMPARE(probedAny, taken);
    QCOMPARE(result.enterAccepted, taken);
    QCOMPARE(result.dropAccepted, taken);
    QCOMPARE(result.action, taken ? Qt::CopyAction : Qt::IgnoreAction);
    QCOMPARE(fake.probedPaths(), probedPaths);
    // A refused drag leaves the report area as it was; the names are not dropped in as text.
    if (!taken)
        QVERIFY(reportArea(window)->toPlainText().isEmpty());
}

// Whether a name is a folder is looked up on the drop alone: a drag of a folder with a media name
// is taken while it moves, as its name promises, and its drop is refused and probes nothing.
void TestDropFiles::folderIsLookedUpOnlyOnTheDrop()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    // The folder gets a media extension, so only a look at the file system can tell it apart from
    // a file.
    const QString folder = fake.path(u"Holiday.mkv"_s);
    QVERIFY(QDir().mkdir(folder));

    // No probe is waited for: the drop is expected to start nothing.
    const DragOutcome result = dragAndDrop(reportArea(window)->viewport(), localFiles({folder}));

    QVERIFY(result.enterAccepted);
    QVERIFY(result.moveAccepted);
    QVERIFY(!result.dropAccepted);
    QCOMPARE(result.action, Qt::IgnoreAction);
    QCOMPARE(fake.probedPaths(), QStringList());
    QVERIFY(reportArea(window)->toPlainText().isEmpty());
}

// A path of over 300 characters, with spaces, parentheses and an en dash, must reach the tool and
// the report unshortened.
void TestDropFiles::longPathIsProbedWhole()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    // Folders of a library, a season and an episode: far past 79 characters.
    const QString folder =
        u"Library of Films and Series/A Series With A Long Name (2019)/Season 01/"_s + QString(180, u'e');
    QVERIFY(QDir(fake.path(QString())).mkpath(folder));
    const QString clip =
        fake.script(folder + u"/Episode 01 \u2013 The Beginning.mkv"_s, QByteArray(), "Input #0, long");
    // The fixture's own folder adds to this length, so the check holds the path to at least 300
    // characters.
    QVERIFY(clip.size() >= 300);

    QVERIFY(probedAfter(window, [&] { dragAndDrop(reportArea(window)->viewport(), localFiles({clip})); }));

    QCOMPARE(fake.probedPaths(), QStringList{clip});
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(clip, u" long"_s));
}

void TestDropFiles::dropDuringARunStartsNothing()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    // The pause keeps the slow run going while the timer below fires, 100 ms after the start.
    const QString slow = fake.script(u"slow.mp4"_s, "chunk=4 pause=600", "Input #0, slow");
    const QString other = fake.script(u"other.mp4"_s, QByteArray(), "Input #0, other");
    DragOutcome nested;
    // Preset to true, so the refusals checked below fail if the timer never fired.
    nested.enterAccepted = nested.moveAccepted = nested.dropAccepted = true;
    QTimer::singleShot(100, &window,
                       [&] { nested = dragAndDrop(reportArea(window)->viewport(), localFiles({other})); });

    // The timer's drag runs inside this wait, while the tool for slow is still running.
    QVERIFY(probed(window, slow));

    // The pointer promises no drop that would then be refused.
    QVERIFY(!nested.enterAccepted);
    QVERIFY(!nested.moveAccepted);
    QVERIFY(!nested.dropAccepted);
    // The second file is never probed: a drop made during a run is not kept for later either.
    QCOMPARE(fake.probedPaths(), QStringList{slow});
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(slow, u" slow"_s));
}

// Which addresses count as local files is tested with the function that decides it; here the
// window must refuse what it gets, and leave the report as it was.
void TestDropFiles::dragsOfNoLocalFileAreRefused()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    const QString clip = fake.script(u"clip.mp4"_s, QByteArray(), "Input #0, clip");
    QVERIFY(probed(window, clip));
    const QString report = reportArea(window)->toPlainText();

    // An https address and a path dragged as plain text are both refused.
    const QList<DragOutcome> outcomes{
        dragAndDrop(reportArea(window)->viewport(), {QUrl(u"https://example.org/clip.mp4"_s)}),
        dragAndDropText(reportArea(window)->viewport(), clip),
    };

    for (const DragOutcome &outcome : outcomes) {
        QVERIFY(!outcome.enterAccepted);
        QVERIFY(!outcome.moveAccepted);
        QVERIFY(!outcome.dropAccepted);
    }
    // The probe list still holds only the first clip.
    QCOMPARE(fake.probedPaths(), QStringList{clip});
    QCOMPARE(reportArea(window)->toPlainText(), report);
}

QTEST_MAIN(TestDropFiles)
#include "tst_dropfiles.moc"
