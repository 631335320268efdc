#include "dragsimulation.h"
#include "fakeprobefixture.h"
#include "mainwindow.h"
#include "probewait.h"
#include "reportcut.h"
#include "shownreport.h"
#include "toollocation.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>

#include <psapi.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Generous: a slow, busy machine must pass (16 MiB of output took 28 s at a load of 12 on two
// cores). A run that hangs takes far longer.
constexpr qint64 PromptMs = 60000;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizerBuild = true;
#else
constexpr bool SanitizerBuild = false;
#endif

QPlainTextEdit *reportArea(const MainWindow &window)
{
    return window.findChild<QPlainTextEdit *>(u"report"_s);
}

#ifdef Q_OS_WIN
qsizetype openHandleCount()
{
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? qsizetype(count) : -1;
}

qint64 residentKiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)
        ? qint64(counters.WorkingSetSize / 1024)
        : -1;
}
#else
// Qt's painting starts threads of its own as it sees fit, each with the event descriptors of its
// event loop, and ends them when they have been idle a while: those are not counted.
qsizetype openHandleCount()
{
    const QDir descriptors(u"/proc/self/fd"_s);
    const QStringList names = descriptors.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    return std::count_if(names.begin(), names.end(), [&](const QString &name) {
        return !QFileInfo(descriptors.filePath(name)).symLinkTarget().endsWith(u"anon_inode:[eventfd]");
    });
}

// A figure in KiB from /proc/self/status: VmRSS (resident now) or VmHWM (the peak).
qint64 statusKiB(const QString &field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression figure(field + uR"(:\s+(\d+) kB)"_s);
    return figure.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

qint64 residentKiB()
{
    return statusKiB(u"VmRSS"_s);
}
#endif

#ifdef Q_OS_LINUX
// Sets the peak resident memory back to the resident memory now; false where that failed.
bool resetPeakResident()
{
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

qint64 peakResidentKiB()
{
    return statusKiB(u"VmHWM"_s);
}
#endif

// What the report area shows of a text: Qt shows a CR, alone or before a LF, as one line break.
QString shown(QString text)
{
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

class TestReliability : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void toolMisbehaves_data();
    void toolMisbehaves();
    void manyShortLines_data();
    void manyShortLines();
    void pathReachesTheToolUnchanged_data();
    void pathReachesTheToolUnchanged();
    void toolInheritsNothingOfOurs();
    void manyRunsLeakNothing();
    void namedPipeDoesNotHoldTheProgram();
    void thousandDroppedNames();
};

void TestReliability::init()
{
    // Our code must not make Qt complain; the offscreen platform's own notices are no fault of ours:
    // it cannot size windows to their hints, and on Windows it looks for fonts in Qt's own folder.
    QTest::failOnWarning(QRegularExpression(
        u"^(?!This plugin does not support propagateSizeHints\\(\\)$|QFontDatabase: Cannot find font directory )"_s));
}

void TestReliability::toolMisbehaves_data()
{
    QTest::addColumn<QByteArray>("directives");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("report");

    const QByteArray description = "Input #0, mov, from 'clip.mp4':\n  Duration: 00:00:02.00\n";
    const QString described = u" mov, from 'clip.mp4':\n  Duration: 00:00:02.00"_s;
#ifdef Q_OS_WIN
    const QString crash = u"exception 0xC0000005"_s;
#else
    const QString crash = u"signal 11"_s;
#endif
    QTest::newRow("crashed mid-output") << "chunk=8 crash"_ba << description
                                        << QString(described + u"\n[The probe tool crashed (" + crash
                                                   + u"): the report may be incomplete.]");
    QTest::newRow("closes its output, runs on for 2 s") << "close-output linger=2000"_ba << description << described;
    // On Linux the confined tool cannot start the grandchild, which it says before the report.
    QTest::newRow("leaves a grandchild holding the output") << "grandchild linger=60000"_ba << description << described;
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray() << "Input #0, \xff\xfe x \xc3(\x80"_ba << u" \u00ff\u00fe x \u00c3(\u20ac"_s;
    QTest::newRow("NUL bytes") << "chunk=3"_ba << QByteArray("Input #0,\0 a\0b\0", 15) << u" ab"_s;
    QTest::newRow("CR LF line ends") << QByteArray() << "Input #0, a\r\n  b\r\n  c\rd\r\n"_ba
                                     << u" a\r\n  b\r\n  c\rd"_s;
    // Shown cut, so that laying it out cannot keep the window busy.
    const QByteArray line(qsizetype(1024) * 1024, 'Q');
    QTest::newRow("1 MiB without a newline")
        << "chunk=65536"_ba << QByteArray("Input #0," + line)
        << QString(QString::fromLatin1(line.first(LongestReportLine)) + lineCutMark(line.size() - LongestReportLine));

    // 20 MiB of tags: the report stops at 16 MiB, mid-line, and says so on a line of its own. The
    // lines are long enough that 16 MiB of them stay within the lines a report shows.
    const QByteArray tag = "    comment         : " + QByteArray(900, 'c') + '\n';
    const QByteArray tags = "Input #0, matroska\n" + tag.repeated(qsizetype(1024) * 1024 / tag.size());
    const QByteArray kept = tags.repeated(20).first(qsizetype(16) * 1024 * 1024);
    QVERIFY(!kept.endsWith('\n'));
    QVERIFY(kept.count('\n') < MostReportLines);
    QTest::newRow("more than 16 MiB of output")
        << "chunk=65536 repeat=20"_ba << tags
        << QString(QString::fromLatin1(kept.sliced(qsizetype(strlen("Input #0,"))))
                   + u"\n[Output cut at 16 MiB: the rest of the tool's output was not read.]");
}

void TestReliability::toolMisbehaves()
{
    QFETCH(QByteArray, directives);
    QFETCH(QByteArray, payload);
    QFETCH(QString, report);

    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    const QString clip = fake.script(u"clip.mp4"_s, directives, payload);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(probed(window, clip));

    QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
    // Nothing of the tool's is left: neither the tool nor what it started.
    QCOMPARE(fake.probedPaths(), QStringList{clip});
    QCOMPARE(FakeProbeFixture::childProcesses(), QList<qint64>());
    QVERIFY(fake.waitUntilNoneRunning());
    QCOMPARE(reportArea(window)->toPlainText(), shown(shownReport(clip, report)));
    QCOMPARE(reportArea(window)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(window.isEnabled());

    // The window answers, and the next run works.
    QTest::keyClick(reportArea(window), Qt::Key_End, Qt::ControlModifier);
    const QString next = fake.script(u"next.mp4"_s, QByteArray(), "Input #0, next");
    QVERIFY(probed(window, next));
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(next, u" next"_s));
}

void TestReliability::manyShortLines_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("report");

    // 16 MiB, the whole output read: the report keeps its first lines and says how many more there
    // were, then that the output was cut.
    const qsizetype letters = qsizetype(8) * 1024 * 1024;
    QTest::newRow("8.4 million lines of one letter")
        << "a\n"_ba.repeated(letters)
        << QString(u"a\n"_s.repeated(MostReportLines) + linesCutMark(letters - MostReportLines)
                   + u"\n[Output cut at 16 MiB: the rest of the tool's output was not read.]");
    // Shown as replacement marks, the separators make one line, cut as any long line is.
    const qsizetype separators = 5'592'405;
    QTest::newRow("5.6 million paragraph separators") << "\xe2\x80\xa9"_ba.repeated(separators)
                                                      << QString(QString(LongestReportLine, QChar::ReplacementCharacter)
                                                                 + lineCutMark(separators - LongestReportLine));
}

// A report of millions of lines shows as quickly as any other, and Select All and Copy put it on
// the clipboard at once, without gigabytes of memory on the way.
void TestReliability::manyShortLines()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, report);

    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString clip = fake.script(u"clip.mp4"_s, QByteArray(), payload);
#ifdef Q_OS_LINUX
    const bool peakReset = resetPeakResident();
    const qint64 resident = residentKiB();
#endif
    QElapsedTimer timer;
    timer.start();

    QVERIFY(probed(window, clip));
    // The window answers: what is posted to it now is handled.
    bool answered = false;
    QTimer::singleShot(0, &window, [&answered] { answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, PromptMs);
    QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
    const QString shownText = shownReport(clip, report);
    QCOMPARE(reportArea(window)->toPlainText(), shownText);

    QGuiApplication::clipboard()->setText(u"nothing copied"_s);
    timer.restart();
    QTest::keyClick(reportArea(window), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(reportArea(window), Qt::Key_C, Qt::ControlModifier);
    QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(QGuiApplication::clipboard()->text(), shownText);

#ifdef Q_OS_LINUX
    if (SanitizerBuild)
        QSKIP("A sanitizer build changes memory use");
    QVERIFY(peakReset);
    const qint64 growthMiB = (peakResidentKiB() - resident) / 1024;
    QVERIFY2(growthMiB <= 600, qPrintable(u"peak resident memory grew by " + QString::number(growthMiB) + u" MiB"));
#endif
}

void TestReliability::pathReachesTheToolUnchanged_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("spaces") << u"my  clip .mp4"_s;
    QTest::newRow("backquote") << u"`touch pwned`.mp4"_s;
    QTest::newRow("command substitution") << u"$(touch pwned).mp4"_s;
#ifdef Q_OS_WIN
    // Windows allows no '|', '"' or line break in a file name.
    QTest::newRow("separators") << u"a; touch pwned & touch pwned.mp4"_s;
#else
    QTest::newRow("separators") << u"a; touch pwned | touch pwned & touch pwned.mp4"_s;
    QTest::newRow("quotes") << u"say \"hi\" it's.mp4"_s;
    QTest::newRow("newline") << u"two\ntouch pwned\n.mp4"_s;
#endif
    QTest::newRow("leading dash") << u"-y.mp4"_s;
    QTest::newRow("4000 bytes") << QString(u"long/"_s.repeated(790) + u"x.mp4");
    QTest::newRow("emoji") << u"\U0001F3AC\U0001F44D\U0001F3FD.mp4"_s;
    QTest::newRow("right-to-left") << u"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627.mp4"_s;
    QTest::newRow("decomposed accents") << u"Te\u0301le\u0301.mp4"_s;
    QTest::newRow("composed accents") << u"T\u00e9l\u00e9.mp4"_s;
}

void TestReliability::pathReachesTheToolUnchanged()
{
    QFETCH(QString, name);

    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    const QString path = fake.path(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // Without an input marker the report is the whole output, the tool's account of its arguments
    // included.
    fake.script(name, "arguments", "ok");
    const QStringList before = QDir(fake.path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QVERIFY(probed(window, path));

    // Byte for byte, as the tool prints them, no normalisation on the way: the file system's own
    // bytes; on Windows, where programs get their arguments in UTF-16, the native path in UTF-8,
    // after the wrapper's own first argument.
#ifdef Q_OS_WIN
    const QByteArray bytes = QDir::toNativeSeparators(path).toUtf8();
    const QByteArray options = "-hide_banner"_ba.toHex() + ' ' + "-i"_ba.toHex();
#else
    const QByteArray bytes = QFile::encodeName(path);
    const QByteArray options = "-i"_ba.toHex();
#endif
    const QByteArray arguments = "arguments: " + options + ' ' + bytes.toHex();
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(path, QString::fromLatin1(arguments + "\nok")));
    QCOMPARE(QDir(fake.path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!QFile::exists(u"pwned"_s));
}

void TestReliability::toolInheritsNothingOfOurs()
{
#ifdef Q_OS_WIN
    // Windows lists no process's handles: the tool is given the number of one of ours that any
    // program started with inheritance on receives, and says which file it stands for there.
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    const QString ours = fake.path(u"ours.txt"_s);
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(ours).utf16()),
                                      GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(handle != INVALID_HANDLE_VALUE);
    const auto closeOurs = qScopeGuard([handle] { CloseHandle(handle); });
    // Without an input marker the report is the whole output, the tool's account included.
    const QString clip = fake.script(u"clip.mp4"_s, "inherited target=" + QByteArray::number(quintptr(handle)), "x");

    const auto startedPlainly = [&clip](const QString &program) {
        QProcess plain;
        plain.setProcessChannelMode(QProcess::MergedChannels);
        plain.setStandardInputFile(QProcess::nullDevice());
        plain.start(program, {u"-i"_s, clip});
        return plain.waitForFinished(int(PromptMs)) ? QString::fromUtf8(plain.readAll()) : u"(no end)"_s;
    };
    // The control: a plain start hands it down.
    const QString handed = startedPlainly(fake.fakeToolPath());
    QVERIFY2(handed.contains(u"ours.txt"_s, Qt::CaseInsensitive), qPrintable(handed));
    // The wrapper, started plainly, gets it too and does not hand it on.
    const QString wrapped = startedPlainly(fake.toolPath());
    QVERIFY2(wrapped.startsWith(u"stdin: 0\nhandle:\njob: no\n"_s), qPrintable(wrapped));

    QVERIFY(probed(window, clip));

    QCOMPARE(reportArea(window)->toPlainText(), shownReport(clip, u"stdin: 0\nhandle:\njob: yes\nx"_s));
#else
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    // Descriptors of our own that a careless start would hand down to the tool.
    QFile ours(fake.path(u"ours.txt"_s));
    QVERIFY(ours.open(QIODevice::WriteOnly));

    // Without an input marker the report is the whole output, the tool's account included.
    const QString clip = fake.script(u"clip.mp4"_s, "inherited", "x");
    QVERIFY(probed(window, clip));

    QCOMPARE(reportArea(window)->toPlainText(), shownReport(clip, u"stdin: 0\nfds:\nx"_s));
#endif
}

void TestReliability::manyRunsLeakNothing()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    const QString clip =
        fake.script(u"clip.mp4"_s, "chunk=40", "Input #0, mov, from 'clip.mp4':\n  Duration: 00:00:02.00\n");
    // A handle or a process left per run shows after a few runs; slow growth of memory needs
    // many, which Linux affords. Under Wine every start takes a good part of a second.
#ifdef Q_OS_WIN
    constexpr int Runs = 100;
#else
    constexpr int Runs = 500;
#endif
    const qsizetype handles = openHandleCount();
    qint64 residentAfterWarmUp = 0;
    for (int run = 1; run <= Runs; ++run) {
        QVERIFY(probed(window, clip));
        if (run == 20)
            residentAfterWarmUp = residentKiB();
    }

    QCOMPARE(fake.probedPaths(), QStringList(Runs, clip));
    QCOMPARE(openHandleCount(), handles);
    QCOMPARE(FakeProbeFixture::childProcesses(), QList<qint64>());
    QVERIFY(fake.waitUntilNoneRunning());
    if (SanitizerBuild)
        QSKIP("A sanitizer build changes memory use");
    const qint64 growth = residentKiB() - residentAfterWarmUp;
    QVERIFY2(growth <= 2048, qPrintable(u"resident memory grew by " + QString::number(growth) + u" KiB"));
}

void TestReliability::namedPipeDoesNotHoldTheProgram()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no named pipes in folders; the Wine test of the installed program hangs its tool on one of "
          "its own");
#else
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"pipe.mp4"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    MainWindow window(probeToolPath());
    window.show();
    QTimer::singleShot(500, &window, &QWidget::close);
    QElapsedTimer timer;
    timer.start();

    QVERIFY(probed(window, fifo));

    QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(FakeProbeFixture::childProcesses(), QList<qint64>());
#endif
}

void TestReliability::thousandDroppedNames()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QList<QUrl> urls;
    QStringList media;
    for (int i = 0; i < 1000; ++i) {
        const bool isMedia = i % 2 == 0;
        const QString name = QString::number(i).rightJustified(4, u'0') + (isMedia ? u".mp3" : u".doc");
        const QString path = fake.script(name, QByteArray(), "Input #0, " + name.toLatin1());
        urls.append(QUrl::fromLocalFile(path));
        if (isMedia)
            media.append(path);
    }
    // Under Wine each start takes a good part of a second on a busy machine.
    constexpr int BatchTimeoutMs = 20 * 60 * 1000;
    QVERIFY(probedAfter(
        window, [&] { dragAndDrop(reportArea(window)->viewport(), urls); }, BatchTimeoutMs));

    QCOMPARE(fake.probedPaths(), media);
    QCOMPARE(reportArea(window)->toPlainText(), shownReport(media.last(), u" 0998.mp3"_s));
    QVERIFY(window.isEnabled());
    QTest::keyClick(reportArea(window), Qt::Key_Home, Qt::ControlModifier);
}

QTEST_MAIN(TestReliability)
#include "tst_reliability.moc"
