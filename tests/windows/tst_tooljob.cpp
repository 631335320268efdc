#include "fakeprobefixture.h"
#include "probewait.h"
#include "proberun.h"
#include "windows/tooljob.h"

#include <QProcess>
#include <QTest>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

// Generous: a slow, busy machine must pass.
constexpr int PromptMs = 10000;

// What the fake tool says of itself when started on clip as the runs start it, with or without
// the job.
QString toolOutput(const FakeProbeFixture &fake, const QString &clip, ToolJob *job)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (job)
        job->prepare(process);
    process.start(fake.toolPath(), {u"-i"_s, clip});
    if (!process.waitForFinished(PromptMs))
        return u"(no end)"_s;
    return QString::fromUtf8(process.readAll());
}

} // namespace

// The Windows job that holds a run of the probe tool.
class TestToolJob : public QObject
{
    Q_OBJECT

private slots:
    void toolRunsInTheJobFromItsStart();
    void toolThatCannotBeInAJobDoesNotRun();
    void startMadeAgainHandsOnItsOwnHandles();
};

void TestToolJob::toolRunsInTheJobFromItsStart()
{
    FakeProbeFixture fake;
    const QString clip = fake.script(u"clip.mp4"_s, "inherited", "Input #0, x");
    ToolJob job;
    QVERIFY(job.isReady());

    // The control: a process started as usual is in no job.
    QVERIFY2(toolOutput(fake, clip, nullptr).contains(u"job: no"_s), "the tests run in a job of their own");
    // It looks once it has read its file, and has done nothing else by then.
    QVERIFY(toolOutput(fake, clip, &job).contains(u"job: yes"_s));
}

void TestToolJob::toolThatCannotBeInAJobDoesNotRun()
{
    FakeProbeFixture fake;
    const QString clip = fake.script(u"clip.mp4"_s, QByteArray(), "Input #0, x");
    const ToolJobRefusal refusal;
    ProbeRun run(fake.toolPath(), clip);

    const QString startError = runToEnd(run).startError;

    // The person is told why, in the system's words, and nothing ran.
    QVERIFY2(startError.contains(qt_error_string(ERROR_ACCESS_DENIED)), qPrintable(startError));
    QCOMPARE(fake.probedPaths(), QStringList());
    QCOMPARE(fake.runningProcesses(), QList<qint64>());
}

// A start that fails with Wine's internal error is made again, with start-up information of its
// own: the tool inherits that start's pipe, not the handles of the one that failed.
void TestToolJob::startMadeAgainHandsOnItsOwnHandles()
{
    FakeProbeFixture fake;
    const QString clip = fake.script(u"clip.mp4"_s, "inherited", "Input #0, x");
    const ToolStartInternalError internalError;
    ProbeRun run(fake.toolPath(), clip);

    const ProbeRun::Result &result = runToEnd(run);

    QVERIFY2(result.startError.isEmpty(), qPrintable(result.startError));
    QCOMPARE(result.output.text(), u"stdin: 0\nhandle:\njob: yes\nInput #0, x"_s);
    QCOMPARE(fake.probedPaths(), QStringList{clip});
}

QTEST_GUILESS_MAIN(TestToolJob)
#include "tst_tooljob.moc"
