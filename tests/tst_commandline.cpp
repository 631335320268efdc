/*
 * Tests how CommandLine reads the program's arguments and what MainWindow does with the files it
 * yields. request checks which Request an argument list makes and how its message starts. files
 * builds a temporary folder, puts its path into the rows where they have {here}, and compares the
 * absolute paths and notes that files returns. filesAreProbedAsOneBatch hands those paths and
 * notes to MainWindow::openFiles with a fake probe tool, then checks the report shown and what
 * Refresh probes. Every argument list gets a program name put in front of it before it is parsed.
 */
#include "commandline.h"
#include "fakeprobefixture.h"
#include "mainwindow.h"
#include "probewait.h"
#include "shownreport.h"

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(CommandLine::Request)

namespace {

// Stands for the test's working folder in the rows below.
const QString Here = u"{here}"_s;

// The list is taken by value, so the replacement works on a copy; every {here} in each text is
// replaced, not only the first.
QStringList inFolder(QStringList texts, const QString &folder)
{
    for (QString &text : texts)
        text.replace(Here, folder);
    return texts;
}

QStringList programWith(const QStringList &arguments)
{
    // The first entry is the program's name, so the rows below give only the arguments after it.
    return QStringList{u"quorvel"_s} + arguments;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void request_data();
    void request();
    void files_data();
    void files();
    void filesAreProbedAsOneBatch_data();
    void filesAreProbedAsOneBatch();
};

void TestCommandLine::request_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Request>("request");
    // Part of the message; none for a request to probe.
    QTest::addColumn<QString>("message");

    using Request = CommandLine::Request;
    // Only the first line is given, as messages are compared with startsWith.
    const QString usage = u"Usage: quorvel [options] [--] [FILE...]\n"_s;
    // The expected version comes from the same macro the program is built with.
    const QString version = u"Quorvel "_s + QLatin1StringView(QUORVEL_VERSION) + u'\n';
    QTest::newRow("nothing") << QStringList{} << Request::Probe << QString();
    QTest::newRow("files") << QStringList{u"a.mp4"_s, u"b – tune.flac"_s} << Request::Probe << QString();
    QTest::newRow("--help") << QStringList{u"--help"_s} << Request::Help << usage;
    QTest::newRow("-h") << QStringList{u"-h"_s} << Request::Help << usage;
    QTest::newRow("--version") << QStringList{u"--version"_s} << Request::Version << version;
    QTest::newRow("-v") << QStringList{u"-v"_s} << Request::Version << version;
    // Before Qt has taken its own options out, they are unknown here; help is still given.
    QTest::newRow("help among files and other options")
        << QStringList{u"-platform"_s, u"xcb"_s, u"a.mp4"_s, u"--help"_s} << Request::Help << usage;
    // An unknown option is refused even after a file; the message names it without its dashes.
    QTest::newRow("an unknown option") << QStringList{u"a.mp4"_s, u"--bogus"_s} << Request::Refusal
                                       << u"Quorvel: Unknown option 'bogus'."_s;
    QTest::newRow("a dash-named file without --")
        << QStringList{u"-x.mp4"_s} << Request::Refusal << u"Quorvel: Unknown option 'x.mp4'."_s;
    // After -- every argument is a file, so both -x.mp4 and --help are probed.
    QTest::newRow("a dash-named file after --") << QStringList{u"--"_s, u"-x.mp4"_s} << Request::Probe << QString();
    QTest::newRow("--help after -- is a file") << QStringList{u"--"_s, u"--help"_s} << Request::Probe << QString();
}

void TestCommandLine::request()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Request, request);
    QFETCH(QString, message);

    const CommandLine commandLine(programWith(arguments));

    QCOMPARE(commandLine.request(), request);
    // With no expected message, the actual message must be empty too, not merely start with
    // nothing.
    if (message.isEmpty())
        QVERIFY(commandLine.message().isEmpty());
    else
        QVERIFY2(commandLine.message().startsWith(message), qPrintable(commandLine.message()));
}

void TestCommandLine::files_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("notes");

    // Names are made absolute and cleaned: ./Clips/../c.mkv becomes {here}/c.mkv, and the order
    // given is kept.
    QTest::newRow("relative names, in order")
        << QStringList{u"b – tune.flac"_s, u"Clips/a.mp4"_s, u"./Clips/../c.mkv"_s}
        << QStringList{u"{here}/b – tune.flac"_s, u"{here}/Clips/a.mp4"_s, u"{here}/c.mkv"_s} << QStringList{};
    QTest::newRow("an absolute name") << QStringList{u"{here}/Clips/a.mp4"_s} << QStringList{u"{here}/Clips/a.mp4"_s}
                                      << QStringList{};
    QTest::newRow("a missing file is probed all the same")
        << QStringList{u"missing.mp4"_s} << QStringList{u"{here}/missing.mp4"_s} << QStringList{};
    QTest::newRow("a name that starts with a dash, after --")
        << QStringList{u"--"_s, u"-x.mp4"_s} << QStringList{u"{here}/-x.mp4"_s} << QStringList{};
    QTest::newRow("an empty name is passed over")
        << QStringList{QString(), u"a.mp4"_s} << QStringList{u"{here}/a.mp4"_s} << QStringList{};
    // A folder yields a note with native separators instead of a path; the files around it are
    // still returned.
    QTest::newRow("a folder is noted, the rest probed")
        << QStringList{u"a.mp4"_s, u"Clips"_s, u"c.mkv"_s} << QStringList{u"{here}/a.mp4"_s, u"{here}/c.mkv"_s}
        << QStringList{QDir::toNativeSeparators(u"[Not probed: {here}/Clips is a folder.]"_s)};
    // Percent escapes are decoded (%20 is a space), the scheme's letter case does not matter, and
    // both localhost and the host name handed to files count as this machine, matched without
    // regard to case (thishost against ThisHost).
    QTest::newRow("file addresses of this machine")
        << QStringList{u"file:///{here}/b%20%E2%80%93%20tune.flac"_s, u"FILE://localhost/{here}/a.mp4"_s,
                       u"file://thishost/{here}/c.mkv"_s}
        << QStringList{u"{here}/b – tune.flac"_s, u"{here}/a.mp4"_s, u"{here}/c.mkv"_s} << QStringList{};
    QTest::newRow("the file address of a folder")
        << QStringList{u"file:///{here}/Clips"_s} << QStringList{}
        << QStringList{QDir::toNativeSeparators(u"[Not probed: {here}/Clips is a folder.]"_s)};
#ifdef Q_OS_WIN
    // On Windows a file address of another host becomes a UNC path.
    QTest::newRow("a file address of another machine is a network share")
        << QStringList{u"file://otherhost/share/a.mp4"_s} << QStringList{u"//otherhost/share/a.mp4"_s} << QStringList{};
#else
    // Qt would make it //otherhost/a.mp4, which here names /otherhost/a.mp4.
    QTest::newRow("a file address of another machine")
        << QStringList{u"file://otherhost/a.mp4"_s, u"a.mp4"_s} << QStringList{u"{here}/a.mp4"_s}
        << QStringList{u"[Not probed: file://otherhost/a.mp4 is no file on this machine.]"_s};
#endif
}

void TestCommandLine::files()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, notes);

    QTemporaryDir here;
    QVERIFY(here.isValid());
    QVERIFY(QDir(here.path()).mkdir(u"Clips"_s));
    // On Windows an absolute path starts with its drive, which a file address puts after a slash.
    const QString folder = QDir::fromNativeSeparators(here.path());
    const QString addressFolder = folder.startsWith(u'/') ? folder.mid(1) : folder;
    QStringList named = inFolder(arguments, folder);
    // Only file addresses take the folder without its leading slash; plain names get it as it is.
    for (qsizetype i = 0; i < named.size(); ++i) {
        if (arguments[i].startsWith(u"file:"_s, Qt::CaseInsensitive))
            named[i] = inFolder({arguments[i]}, addressFolder).constFirst();
    }

    const CommandLine commandLine(programWith(named));
    QCOMPARE(commandLine.request(), CommandLine::Request::Probe);
    // Relative names resolve against folder; ThisHost is the name given for this machine.
    const CommandLine::Files given = commandLine.files(QDir(folder), u"ThisHost"_s);

    QCOMPARE(given.paths, inFolder(paths, folder));
    // Notes carry native separators, so the folder is converted before it goes into them.
    QCOMPARE(given.notes, inFolder(notes, QDir::toNativeSeparators(folder)));
}

void TestCommandLine::filesAreProbedAsOneBatch_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("probed");
    QTest::addColumn<QString>("report");

    // The third column is the name of the last file probed, whose report ends up shown; it is
    // empty when nothing is probed.
    QTest::newRow("two files") << QStringList{u"a.mp4"_s, u"b – tune.flac"_s}
                               << QStringList{u"a.mp4"_s, u"b – tune.flac"_s} << u"b – tune.flac"_s;
    QTest::newRow("a folder between them") << QStringList{u"a.mp4"_s, u"Clips"_s, u"b – tune.flac"_s}
                                           << QStringList{u"a.mp4"_s, u"b – tune.flac"_s} << u"b – tune.flac"_s;
    QTest::newRow("only a folder") << QStringList{u"Clips"_s} << QStringList{} << QString();
}

// What the main window does with the files of a command line: one batch, as from Load File, the
// last one's report shown, Refresh set to it, and the folders noted below it.
void TestCommandLine::filesAreProbedAsOneBatch()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, probed);
    QFETCH(QString, report);

    FakeProbeFixture fake;
    // An empty name gives the fake's own folder, where the scripts and Clips live.
    const QString folder = fake.path(QString());
    QVERIFY(QDir(folder).mkdir(u"Clips"_s));
    QStringList probedPaths;
    for (qsizetype i = 0; i < probed.size(); ++i)
        probedPaths.append(fake.script(probed[i], "linger=100", "Input #0, file " + QByteArray::number(i + 1)));
    // No host is given here; the fake's folder is the folder that names are resolved in.
    const CommandLine::Files given = CommandLine(programWith(names)).files(QDir(folder));
    QStringList notes;
    // Only Clips gives a note; its path is native, as all notes are.
    if (names.contains(u"Clips"_s))
        notes.append(u"[Not probed: "_s + QDir::toNativeSeparators(fake.path(u"Clips"_s)) + u" is a folder.]"_s);
    QCOMPARE(given.notes, notes);

    MainWindow window(fake.toolPath());
    window.show();
    QVERIFY(probedAfter(window, [&] { window.openFiles(given.paths, given.notes); }));

    QCOMPARE(fake.probedPaths(), probedPaths);
    auto *reportArea = window.findChild<QPlainTextEdit *>(u"report"_s);
    QString shown;
    // The area holds the last report, then a line break and the notes one per line; with only a
    // folder it holds the note alone.
    if (!report.isEmpty()) {
        shown = shownReport(fake.path(report), u" file "_s + QString::number(probed.size()));
        if (!notes.isEmpty())
            shown += u'\n';
    }
    shown += notes.join(u'\n');
    QCOMPARE(reportArea->toPlainText(), shown);
    auto *refresh = window.findChild<QAction *>(u"refreshAction"_s);
    // Refresh is enabled only when a file was probed, so with only a folder it stays off and the
    // test ends here.
    QCOMPARE(refresh->isEnabled(), !report.isEmpty());
    if (report.isEmpty())
        return;
    // Refresh probes the last file again.
    QVERIFY(probedAfter(window, [refresh] { refresh->trigger(); }));
    // The last file is probed once more, after the whole batch.
    QCOMPARE(fake.probedPaths(), probedPaths + QStringList{probedPaths.last()});
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
