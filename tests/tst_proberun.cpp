#include "fakeprobefixture.h"
#include "probewait.h"
#include "proberun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Generous: a slow, busy machine must pass. A run that hangs takes far longer.
constexpr qint64 PromptMs = 10000;

// Waits, outside the event loop, until the tool that a run started has ended: the run cannot have
// heard of its end yet. False if it has not ended within the time given.
bool toolEndedUnheard(const FakeProbeFixture &fake)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < PromptMs) {
#ifdef Q_OS_WIN
        if (fake.runningProcesses().isEmpty())
            return true;
#else
        Q_UNUSED(fake);
        // WNOWAIT leaves the tool for the run's QProcess to collect.
        siginfo_t info{};
        const int answer = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
        if ((answer == 0 && info.si_pid != 0) || (answer != 0 && errno == ECHILD))
            return true;
#endif
        QThread::msleep(10);
    }
    return false;
}

} // namespace

class TestProbeRun : public QObject
{
    Q_OBJECT

private slots:
    void collectsEverything_data();
    void collectsEverything();
    void pathThatNamesNoFileReachesTheTool_data();
    void pathThatNamesNoFileReachesTheTool();
    void endsWithTheTool();
    void stopsAtTheOutputLimit();
    void toolThatCannotStart_data();
    void toolThatCannotStart();
    void stopEndsTheToolAndWhatItStarted();
    void stopAfterTheToolEndedStopsNothing();
};

void TestProbeRun::collectsEverything_data()
{
    QTest::addColumn<QByteArray>("directives");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("crashed");

    const QByteArray report = "Input #0, mov, from 'T\xc3\xabst.mp4':\n"
                              "  Metadata:\n    title           : T\xc3\xabst\n"
                              "  Stream #0:0(und): Audio: aac, 48000 Hz, 512 kb/s\n"
                              "  Stream #0:1(und): Video: h264, 512 kb/s\n";
    const QString reportText = QString::fromUtf8(report).trimmed();
    QTest::newRow("one write") << QByteArray() << report << reportText << false;
    QTest::newRow("one byte a write") << "chunk=1"_ba << report << reportText << false;
    QTest::newRow("both streams interleaved") << "chunk=3 both"_ba << report << reportText << false;
    QTest::newRow("NUL bytes") << "chunk=2"_ba << QByteArray("a\0b\0c", 5) << u"abc"_s << false;

    const QByteArray line = QByteArray(74, 'x') + '\n';
    QTest::newRow("more than 32767 characters")
        << "chunk=4096 repeat=1000"_ba << line << QString::fromLatin1(line.repeated(1000)).trimmed() << false;
    QTest::newRow("tool crashed mid-output") << "crash"_ba << report << reportText << true;
    QTest::newRow("pause between writes") << "chunk=40 pause=300"_ba << report << reportText << false;
}

void TestProbeRun::collectsEverything()
{
    QFETCH(QByteArray, directives);
    QFETCH(QByteArray, payload);
    QFETCH(QString, expected);
    QFETCH(bool, crashed);

    FakeProbeFixture fake;
    ProbeRun run(fake.toolPath(), fake.script(u"clip.mp4"_s, directives, payload));
    const ProbeRun::Result &result = runToEnd(run);
    QCOMPARE(result.output.text(), expected);
    QVERIFY(result.startError.isEmpty());
    QCOMPARE(result.outcome, crashed ? ProbeRun::Outcome::Crashed : ProbeRun::Outcome::Finished);
#ifdef Q_OS_WIN
    QCOMPARE(uint(result.crashCode), crashed ? uint(EXCEPTION_ACCESS_VIOLATION) : 0U);
#else
    QCOMPARE(result.crashCode, crashed ? SIGSEGV : 0);
#endif
}

void TestProbeRun::pathThatNamesNoFileReachesTheTool_data()
{
    QTest::addColumn<QString>("name");

    // Separators at the end, which no file's name has, are where a command line's quoting on
    // Windows goes wrong: backslashes before a closing quote escape it unless they are doubled.
    QTest::newRow("trailing separator") << u"folder/"_s;
    QTest::newRow("trailing separator after a space") << u"a folder/"_s;
    QTest::newRow("two trailing separators after a space") << u"a folder//"_s;
    QTest::newRow("separator before a space") << u"a/ b.mp4"_s;
    QTest::newRow("spaces and non-ASCII letters") << u"Caf\u00e9  Ol\u00e9 \u65e5\u672c \U0001F3AC/"_s;
}

// The tool is handed the path as given, and answers it as FFmpeg does a file it cannot open: with
// the path, and its ordinary exit status, no crash.
void TestProbeRun::pathThatNamesNoFileReachesTheTool()
{
    QFETCH(QString, name);

    FakeProbeFixture fake;
    const QString path = QDir::toNativeSeparators(fake.path(name));
    ProbeRun run(fake.toolPath(), path);
    const ProbeRun::Result &result = runToEnd(run);

    QCOMPARE(result.output.text(), QString(path + u": No such file or directory"));
    QVERIFY(result.startError.isEmpty());
    QCOMPARE(result.outcome, ProbeRun::Outcome::Finished);
}

void TestProbeRun::endsWithTheTool()
{
    // Closing the output early is not the end: the run waits for the tool itself. A process the
    // tool leaves behind with the output still open does not hold the run up; on Linux the
    // confined tool cannot start it, and nothing of it is left.
    FakeProbeFixture fake;
    {
        ProbeRun run(fake.toolPath(), fake.script(u"early.mp4"_s, "close-output linger=500", "all of it"));
        QCOMPARE(runToEnd(run).output.text(), u"all of it"_s);
        QCOMPARE(fake.runningProcesses(), QList<qint64>());
    }
    {
        const QByteArray directives = "grandchild linger=60000"_ba;
        ProbeRun run(fake.toolPath(), fake.script(u"orphan.mp4"_s, directives, "report"));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runToEnd(run).output.text(), FakeProbeFixture::refusedStarts(directives) + u"report"_s);
        QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
#ifdef Q_OS_LINUX
        QCOMPARE(fake.runningProcesses(), QList<qint64>());
#endif
    }
}

void TestProbeRun::stopsAtTheOutputLimit()
{
    FakeProbeFixture fake;
    const QByteArray mebibyte(qsizetype(1024) * 1024, 'y');
    ProbeRun run(fake.toolPath(), fake.script(u"endless.mp4"_s, "chunk=65536 repeat=40 hang", mebibyte));
    const ProbeRun::Result &result = runToEnd(run);
    QCOMPARE(result.output.text().size(), ProbeOutput::Limit);
    // Ended by the run, the tool did not crash.
    QCOMPARE(result.outcome, ProbeRun::Outcome::Finished);
    QVERIFY(fake.waitUntilNoneRunning());
}

void TestProbeRun::toolThatCannotStart_data()
{
    QTest::addColumn<QString>("tool");

    QTest::newRow("missing") << u"/nonexistent/quorvel/clientinfo"_s;
    QTest::newRow("a directory") << QDir::tempPath();
    // A name alone: a text file of that name in a folder of its own.
    QTest::newRow("not executable") << u"notes.txt"_s;
}

void TestProbeRun::toolThatCannotStart()
{
    QFETCH(QString, tool);
    QTemporaryDir folder;
    if (QDir::isRelativePath(tool)) {
        QFile text(folder.filePath(tool));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a program") > 0);
        text.close();
        tool = text.fileName();
    }
    ProbeRun run(tool, u"clip.mp4"_s);
    const ProbeRun::Result &result = runToEnd(run);
    QCOMPARE(result.outcome, ProbeRun::Outcome::CouldNotStart);
    QVERIFY(!result.startError.isEmpty());
    QCOMPARE(result.output.size(), 0);
}

void TestProbeRun::stopEndsTheToolAndWhatItStarted()
{
    FakeProbeFixture fake;
    // On Linux the confined tool cannot start its child: it runs alone, and says so first.
    const QByteArray directives = "ignore-term child hang"_ba;
    ProbeRun run(fake.toolPath(), fake.script(u"stubborn.mp4"_s, directives, "partial"));
    bool allRan = false;
    QElapsedTimer timer;
    // Stopped once it has printed, as a child it starts first may show before its output does.
    QTimer::singleShot(200, [&] {
        allRan = fake.waitUntilToolWaits() && fake.waitUntilRunning(FakeProbeFixture::ProcessesWithChild);
        timer.start();
        run.stop();
    });
    const ProbeRun::Result &result = runToEnd(run);
    QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(result.output.text(), FakeProbeFixture::refusedStarts(directives) + u"partial"_s);
    QCOMPARE(result.outcome, ProbeRun::Outcome::Stopped);
    QVERIFY(allRan);
    QVERIFY(fake.waitUntilNoneRunning());
}

// Esc that comes once the tool has ended of its own, before the run has handled its end, finds
// nothing to stop: the report is whole and not labelled stopped.
void TestProbeRun::stopAfterTheToolEndedStopsNothing()
{
    FakeProbeFixture fake;
    ProbeRun run(fake.toolPath(), fake.script(u"quick.mp4"_s, QByteArray(), "Input #0, whole"));
    QSignalSpy finished(&run, &ProbeRun::finished);
    run.start();
    QVERIFY(toolEndedUnheard(fake));
    run.stop();
    QVERIFY(finished.wait(ProbesTimeoutMs));
    QCOMPARE(run.result().output.text(), u"Input #0, whole"_s);
    QCOMPARE(run.result().outcome, ProbeRun::Outcome::Finished);
}

QTEST_GUILESS_MAIN(TestProbeRun)
#include "tst_proberun.moc"
