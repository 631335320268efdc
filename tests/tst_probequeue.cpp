/*
 * Drives ProbeQueue against a fake probing tool from FakeProbeFixture, which writes a script per
 * file and records the paths the tool opened. probesInOrder runs one request per row, turns each
 * runStarted, reportReady and finished signal into a line of text, may stop the queue during a run
 * or from a report slot, and compares the lines; it then checks that the tool was run for exactly
 * the files whose run started. The other tests check that an empty request starts nothing and that
 * a request made while one is in progress is refused without disturbing it.
 */
#include "fakeprobefixture.h"
#include "probequeue.h"
#include "probewait.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One file of a request: its name in the fixture's folder, the fake tool's directives for it and
// what the tool prints.
struct File
{
    QString name;
    // Passed to fake.script to shape how the fake tool behaves for this file, such as "hang" or
    // "crash"; empty for a plain run.
    QByteArray directives;
    QByteArray payload;
};
using Files = QList<File>;

// What the queue does to the request, as it goes.
enum class Interruption {
    // The request runs to its end.
    None,
    // The person stops the run of the file named stopAt, once its tool waits with its output printed.
    StopWhileWaiting,
    // Whoever shows the reports stops the queue from its slot for the report of the file named stopAt.
    StopAtReport,
};

// How a run ended, as a line of the table.
QString outcome(const ProbeRun::Result &result)
{
    // A start error is checked first, so a tool that never ran reads as such whatever the outcome
    // field holds.
    if (!result.startError.isEmpty())
        return u"cannot start"_s;
    if (result.outcome == ProbeRun::Outcome::Stopped)
        return u"stopped after \""_s + result.output.text() + u'"';
    if (result.outcome == ProbeRun::Outcome::Crashed)
        return u"crashed after \""_s + result.output.text() + u'"';
    // A normal end shows only the quoted output.
    return u'"' + result.output.text() + u'"';
}

} // namespace

class TestProbeQueue : public QObject
{
    Q_OBJECT

private slots:
    void probesInOrder_data();
    void probesInOrder();
    void emptyRequestStartsNothing();
    void requestDuringARequestIsRefused();
};

void TestProbeQueue::probesInOrder_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<bool>("toolStarts");
    QTest::addColumn<Interruption>("interruption");
    // The file at which the interruption acts; empty with Interruption::None.
    QTest::addColumn<QString>("stopAt");
    // One line per signal, with the names of the files; the files the tool opened follow from it.
    QTest::addColumn<QStringList>("expected");

    const File a{u"a.mp4"_s, QByteArray(), "first"};
    const File b{u"b.mkv"_s, "linger=200", "second"};
    const File c{u"c.txt"_s, QByteArray(), "third"};
    const File hung{u"hung.mp4"_s, "hang", "partial"};
    // The output printed before the crash is kept in the report.
    const File crash{u"crash.mp4"_s, "crash", "broken"};
    const auto none = Interruption::None;

    QTest::newRow("one file") << Files{a} << true << none << QString()
                              << QStringList{u"started a.mp4, 1 of 1"_s, u"a.mp4: \"first\""_s, u"finished"_s};
    QTest::newRow("three files, in the order asked for") << Files{c, a, b} << true << none << QString()
                                                         << QStringList{u"started c.txt, 1 of 3"_s,
                                                                        u"c.txt: \"third\""_s,
                                                                        u"started a.mp4, 2 of 3"_s,
                                                                        u"a.mp4: \"first\""_s,
                                                                        u"started b.mkv, 3 of 3"_s,
                                                                        u"b.mkv: \"second\""_s,
                                                                        u"finished"_s};
    // A crash ends only that file's run; the queue goes on with the next file.
    QTest::newRow("a crash, and the files after it") << Files{a, crash, c} << true << none << QString()
                                                     << QStringList{u"started a.mp4, 1 of 3"_s,
                                                                    u"a.mp4: \"first\""_s,
                                                                    u"started crash.mp4, 2 of 3"_s,
                                                                    u"crash.mp4: crashed after \"broken\""_s,
                                                                    u"started c.txt, 3 of 3"_s,
                                                                    u"c.txt: \"third\""_s,
                                                                    u"finished"_s};
    // After a stop, no further run starts, yet finished still comes once.
    QTest::newRow("stopped mid-request, the rest skipped")
        << Files{a, hung, c} << true << Interruption::StopWhileWaiting << hung.name
        << QStringList{u"started a.mp4, 1 of 3"_s, u"a.mp4: \"first\""_s, u"started hung.mp4, 2 of 3"_s,
                       u"hung.mp4: stopped after \"partial\""_s, u"finished"_s};
    QTest::newRow("stopped on the last file")
        << Files{a, hung} << true << Interruption::StopWhileWaiting << hung.name
        << QStringList{u"started a.mp4, 1 of 2"_s, u"a.mp4: \"first\""_s, u"started hung.mp4, 2 of 2"_s,
                       u"hung.mp4: stopped after \"partial\""_s, u"finished"_s};
    // Stopped from a's report slot, b's run never starts.
    QTest::newRow("stopped from a report, the rest skipped")
        << Files{a, b, c} << true << Interruption::StopAtReport << a.name
        << QStringList{u"started a.mp4, 1 of 3"_s, u"a.mp4: \"first\""_s, u"finished"_s};
    // Each file is tried: the tool may be back for the next.
    QTest::newRow("a tool that cannot start")
        << Files{a, b} << false << none << QString()
        << QStringList{u"started a.mp4, 1 of 2"_s, u"a.mp4: cannot start"_s, u"started b.mkv, 2 of 2"_s,
                       u"b.mkv: cannot start"_s, u"finished"_s};
    QTest::newRow("a tool that cannot start, stopped from the report")
        << Files{a, b} << false << Interruption::StopAtReport << a.name
        << QStringList{u"started a.mp4, 1 of 2"_s, u"a.mp4: cannot start"_s, u"finished"_s};
}

void TestProbeQueue::probesInOrder()
{
    QFETCH(Files, files);
    QFETCH(bool, toolStarts);
    QFETCH(Interruption, interruption);
    QFETCH(QString, stopAt);
    QFETCH(QStringList, expected);

    FakeProbeFixture fake;
    QStringList paths;
    for (const File &file : std::as_const(files))
        paths.append(fake.script(file.name, file.directives, file.payload));
    // A path inside the fixture that holds no tool, so every run fails to start.
    const QString tool = toolStarts ? fake.toolPath() : fake.path(u"missing/clientinfo"_s);
    ProbeQueue queue(tool);

    QStringList events;
    const auto name = [](const QString &path) { return QFileInfo(path).fileName(); };
    // Each run must start while the queue reports busy, and with the path in native separators.
    connect(&queue, &ProbeQueue::runStarted, &queue, [&](const QString &path, qsizetype number, qsizetype total) {
        QVERIFY(queue.isBusy());
        QCOMPARE(path, QDir::toNativeSeparators(path));
        events.append(u"started %1, %2 of %3"_s.arg(name(path)).arg(number).arg(total));
        // The stop is set up when the chosen file's run starts, so it can only act during that
        // run.
        if (interruption == Interruption::StopWhileWaiting && name(path) == stopAt)
            onToolWaiting(fake, &queue, [&queue](qint64) { queue.stop(); });
    });
    connect(&queue, &ProbeQueue::reportReady, &queue, [&](const QString &path, const ProbeRun::Result &result) {
        events.append(name(path) + u": "_s + outcome(result));
        if (interruption == Interruption::StopAtReport && name(path) == stopAt)
            queue.stop();
    });
    QSignalSpy finished(&queue, &ProbeQueue::finished);
    connect(&queue, &ProbeQueue::finished, &queue, [&] {
        // finished comes only once the queue is idle, so a slot for it could make a new request.
        QVERIFY(!queue.isBusy());
        events.append(u"finished"_s);
    });

    QVERIFY(queue.probe(paths));
    // The spy runs the event loop until finished or the shared timeout.
    QVERIFY(finished.wait(ProbesTimeoutMs));
    QCOMPARE(events, expected);

    // The files whose run started, in order; a tool that cannot start opens none.
    QStringList started;
    // With no tool, no file was opened, so started stays empty.
    if (toolStarts) {
        for (const QString &event : std::as_const(events)) {
            if (event.startsWith(u"started "_s))
                started.append(fake.path(event.sliced(8).section(u',', 0, 0)));
        }
    }
    // A file skipped after a stop was never handed to the tool.
    QCOMPARE(fake.probedPaths(), started);
    // Waits until the fixture reports no tool still running, so a stopped or hung run left no
    // process behind.
    QVERIFY(fake.waitUntilNoneRunning());
    // Nothing comes after the end.
    QTest::qWait(100);
    // finished is emitted exactly once per accepted request.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(events.size(), expected.size());
}

void TestProbeQueue::emptyRequestStartsNothing()
{
    FakeProbeFixture fake;
    ProbeQueue queue(fake.toolPath());
    QSignalSpy started(&queue, &ProbeQueue::runStarted);
    QSignalSpy finished(&queue, &ProbeQueue::finished);
    // An empty request is refused at once and leaves the queue idle.
    QVERIFY(!queue.probe({}));
    QVERIFY(!queue.isBusy());
    QTest::qWait(100);
    QVERIFY(started.isEmpty());
    QVERIFY(finished.isEmpty());
    QVERIFY(fake.probedPaths().isEmpty());
    // Stopping an idle queue changes nothing for the next request.
    queue.stop();
    const QString path = fake.script(u"a.mp4"_s, QByteArray(), "first");
    QVERIFY(queue.probe({path}));
    QVERIFY(finished.wait(ProbesTimeoutMs));
    QCOMPARE(fake.probedPaths(), QStringList{path});
}

// A request while one is in progress is refused whole, and the one in progress goes on as asked.
void TestProbeQueue::requestDuringARequestIsRefused()
{
    FakeProbeFixture fake;
    ProbeQueue queue(fake.toolPath());
    const QString a = fake.script(u"a.mp4"_s, "linger=200", "first");
    const QString b = fake.script(u"b.mp4"_s, QByteArray(), "second");
    const QString other = fake.script(u"other.mp4"_s, QByteArray(), "other");
    QSignalSpy finished(&queue, &ProbeQueue::finished);
    bool refused = false;
    // The slot takes two of the signal's three arguments; a request made from the first file's
    // runStarted must be refused too.
    connect(&queue, &ProbeQueue::runStarted, &queue, [&](const QString &, qsizetype number) {
        if (number == 1)
            refused = !queue.probe({other});
    });
    QVERIFY(queue.probe({a, b}));
    // Refused also straight after the first request is accepted, outside any slot.
    QVERIFY(!queue.probe({other}));
    QVERIFY(finished.wait(ProbesTimeoutMs));
    QVERIFY(refused);
    // The refused file is never probed, and a and b still run in order.
    QCOMPARE(fake.probedPaths(), (QStringList{a, b}));
    QCOMPARE(finished.size(), 1);
}

// A core application supplies the event loop that the spies' waits and the tool's processes need.
QTEST_GUILESS_MAIN(TestProbeQueue)
#include "tst_probequeue.moc"
