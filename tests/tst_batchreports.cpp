/*
 * Tests BatchReports, which keeps one entry per file of a batch: its path, state, the text shown
 * and how far it was shortened. The helpers make the calls a request makes, in order: startBatch
 * with the paths, then for each run runStarted with its number and the total followed by
 * runFinished with its report, and requestFinished once at the end with notes from outside the
 * batch. The tests check labels and texts at each step, that a refresh replaces only the entry
 * shown, that a new batch replaces every entry, moving between entries, and that the byte bound is
 * kept by shortening older reports first.
 */
#include "batchreports.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ReportState)

namespace {

// Paths under /clips/ in the platform's own separators, as the entries are expected to store them.
QStringList pathsOf(const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths.append(QDir::toNativeSeparators(u"/clips/"_s + name));
    return paths;
}

// Starts with the path and an empty line like a shown report; the rest names the path so each
// entry's text differs.
RunReport reportOf(const QString &path, ReportState state)
{
    return {path + u"\n\nreport of "_s + path, state, QString()};
}

// A report of lines lines of length characters each, after the path and an empty line.
RunReport longReport(const QString &path, qsizetype lines, qsizetype length)
{
    QString text = path + u"\n\n"_s;
    for (qsizetype line = 0; line < lines; ++line)
        text += QString::number(line).leftJustified(length, u'x') + u'\n';
    return {text, ReportState::Reported, QString()};
}

// Runs the request that reports has been handed, as the queue would, with one report for each
// run; fewer reports than files stand for a request stopped after the last of them.
void runRequest(BatchReports &reports, const QList<RunReport> &runs, qsizetype total, const QStringList &notes = {})
{
    // Run numbers count from 1, as the queue counts them, so run number uses the report at number
    // - 1.
    for (qsizetype number = 1; number <= runs.size(); ++number) {
        reports.runStarted(number, total);
        reports.runFinished(runs.at(number - 1));
    }
    // Called once even when fewer runs than files were given, so the files after the last run can
    // be marked not probed.
    reports.requestFinished(notes);
}

QStringList labels(const BatchReports &reports)
{
    QStringList all;
    for (qsizetype index = 0; index < reports.count(); ++index)
        all.append(reports.label(index));
    return all;
}

} // namespace

class TestBatchReports : public QObject
{
    Q_OBJECT

private slots:
    void entriesSayWhatHappened_data();
    void entriesSayWhatHappened();
    void refreshReplacesTheShownEntryOnly_data();
    void refreshReplacesTheShownEntryOnly();
    void newBatchReplacesTheEntries();
    void goesBackAndForward_data();
    void goesBackAndForward();
    void keepsWithinTheBound_data();
    void keepsWithinTheBound();
    void shortenedReportKeepsItsEnds_data();
    void shortenedReportKeepsItsEnds();
};

void TestBatchReports::entriesSayWhatHappened_data()
{
    QTest::addColumn<QStringList>("names");
    // How each run ended; fewer than the names where the batch was stopped.
    QTest::addColumn<QList<ReportState>>("runs");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QStringList>("expectedLabels");
    // The names of the files named below the report shown, as not probed.
    QTest::addColumn<QStringList>("notProbed");

    const QStringList five{u"a.mp4"_s, u"b.mkv"_s, u"c.avi"_s, u"d.wav"_s, u"e.mp4"_s};
    using S = ReportState;
    QTest::newRow("one file") << QStringList{u"a.mp4"_s} << QList<S>{S::Reported} << QStringList()
                              << QStringList{u"1 of 1: a.mp4"_s} << QStringList();
    QTest::newRow("every way a run ends, then one not probed")
        << five << QList<S>{S::Reported, S::NotStarted, S::Crashed, S::Stopped} << QStringList()
        << QStringList{u"1 of 5: a.mp4"_s, u"2 of 5: b.mkv — could not start"_s, u"3 of 5: c.avi — crashed"_s,
                       u"4 of 5: d.wav — stopped"_s, u"5 of 5: e.mp4 — not probed (stopped before it)"_s}
        << QStringList{u"e.mp4"_s};
    QTest::newRow("stopped at the first")
        << five.first(3) << QList<S>{S::Stopped} << QStringList()
        << QStringList{u"1 of 3: a.mp4 — stopped"_s, u"2 of 3: b.mkv — not probed (stopped before it)"_s,
                       u"3 of 3: c.avi — not probed (stopped before it)"_s}
        << QStringList{u"b.mkv"_s, u"c.avi"_s};
    QTest::newRow("notes from outside the batch")
        << five.first(2) << QList<S>{S::Reported, S::Reported} << QStringList{u"[Not probed: x is a folder.]"_s}
        << QStringList{u"1 of 2: a.mp4"_s, u"2 of 2: b.mkv"_s} << QStringList();
    QTest::newRow("stopped, with notes from outside")
        << five.first(2) << QList<S>{S::Stopped} << QStringList{u"[Not probed: x is a folder.]"_s}
        << QStringList{u"1 of 2: a.mp4 — stopped"_s, u"2 of 2: b.mkv — not probed (stopped before it)"_s}
        << QStringList{u"b.mkv"_s};
}

void TestBatchReports::entriesSayWhatHappened()
{
    QFETCH(QStringList, names);
    QFETCH(QList<ReportState>, runs);
    QFETCH(QStringList, notes);
    QFETCH(QStringList, expectedLabels);
    QFETCH(QStringList, notProbed);
    const QStringList paths = pathsOf(names);
    BatchReports reports;
    reports.startBatch(paths);
    // Nothing is shown until the first run starts.
    QCOMPARE(reports.current(), -1);
    // Before any run, the first label is the expected one's part before the dash with waiting
    // after it, for example 1 of 5: a.mp4 — waiting.
    QCOMPARE(reports.label(0), QString(expectedLabels[0].section(u" — "_s, 0, 0) + u" — waiting"));
    QList<RunReport> reportsOfRuns;
    for (qsizetype number = 1; number <= runs.size(); ++number) {
        const qsizetype index = number - 1;
        reportsOfRuns.append(reportOf(paths[index], runs[index]));
        reports.runStarted(number, paths.size());
        // While a file is probed, its entry says so and is the one shown.
        QCOMPARE(reports.current(), index);
        QCOMPARE(reports.entry(index).state, ReportState::Probing);
        QCOMPARE(reports.entry(index).text, progressText(paths[index], number, paths.size()));
        // section with the dash keeps only the part before the first dash, so one expected label
        // serves the waiting, probing and final stages.
        QCOMPARE(reports.label(index), QString(expectedLabels[index].section(u" — "_s, 0, 0) + u" — being probed"));
        reports.runFinished(reportsOfRuns[index]);
    }
    // Taken before requestFinished, so what shownExtended hands on can be checked to be exactly
    // what was appended.
    const QString shownBeforeEnd = reports.entry(reports.current()).text;
    QSignalSpy extended(&reports, &BatchReports::shownExtended);
    reports.requestFinished(notes);

    QCOMPARE(labels(reports), expectedLabels);
    // The last run's entry stays shown; entries after it never started.
    const qsizetype last = runs.size() - 1;
    QCOMPARE(reports.current(), last);
    for (qsizetype index = 0; index < paths.size(); ++index) {
        QCOMPARE(reports.entry(index).path, paths[index]);
        // The last entry is compared below, since notes may be appended to it.
        if (index < last)
            QCOMPARE(reports.entry(index).text, reportsOfRuns[index].text);
        else if (index > last)
            QCOMPARE(reports.entry(index).text, notProbedText(paths[index]));
    }
    QStringList below;
    // The files never probed are named in one note, which comes before the notes from outside;
    // each note goes on its own line after the report.
    if (!notProbed.isEmpty())
        below.append(notProbedNote(pathsOf(notProbed)));
    below += notes;
    QCOMPARE(reports.entry(last).text,
             below.isEmpty() ? reportsOfRuns[last].text : reportsOfRuns[last].text + u'\n' + below.join(u'\n'));
    // What is added below the report shown is handed on alone, for the window to add.
    QCOMPARE(extended.size(), below.isEmpty() ? 0 : 1);
    if (!below.isEmpty())
        QCOMPARE(shownBeforeEnd + extended.at(0).at(0).toString(), reports.entry(last).text);
}

void TestBatchReports::refreshReplacesTheShownEntryOnly_data()
{
    QTest::addColumn<qsizetype>("shown");
    QTest::addColumn<ReportState>("before");

    // shown is the entry chosen before the refresh, before its state then; after two runs of three
    // files, entry 1 was stopped, entry 0 crashed and entry 2 was never probed.
    QTest::newRow("the last, shown at the end") << qsizetype(1) << ReportState::Stopped;
    QTest::newRow("an earlier one") << qsizetype(0) << ReportState::Crashed;
    QTest::newRow("one not probed") << qsizetype(2) << ReportState::NotProbed;
}

void TestBatchReports::refreshReplacesTheShownEntryOnly()
{
    QFETCH(qsizetype, shown);
    QFETCH(ReportState, before);
    const QStringList paths = pathsOf({u"a.mp4"_s, u"b.mkv"_s, u"c.avi"_s});
    BatchReports reports;
    reports.startBatch(paths);
    // Two reports for three files: the request stopped after b.mkv, so c.avi ends not probed.
    runRequest(reports, {reportOf(paths[0], ReportState::Crashed), reportOf(paths[1], ReportState::Stopped)}, 3);
    // A copy of every entry, to prove the refresh leaves all but the shown one untouched.
    QList<BatchReports::Entry> entries;
    for (qsizetype index = 0; index < reports.count(); ++index)
        entries.append(reports.entry(index));
    reports.setCurrent(shown);
    QCOMPARE(reports.entry(shown).state, before);
    QSignalSpy changed(&reports, &BatchReports::entryChanged);

    // A refresh is a request of one file, so its run is number 1 of 1 whichever entry is shown.
    QVERIFY(reports.startRefresh());
    reports.runStarted(1, 1);
    QCOMPARE(reports.entry(shown).state, ReportState::Probing);
    QCOMPARE(reports.entry(shown).text, progressText(paths[shown], 1, 1));
    reports.runFinished(reportOf(paths[shown], ReportState::Reported));
    reports.requestFinished();

    QCOMPARE(reports.count(), 3);
    QCOMPARE(reports.current(), shown);
    for (qsizetype index = 0; index < reports.count(); ++index) {
        if (index == shown) {
            QCOMPARE(reports.entry(index).state, ReportState::Reported);
            QCOMPARE(reports.entry(index).text, reportOf(paths[shown], ReportState::Reported).text);
        } else {
            QCOMPARE(reports.entry(index).state, entries[index].state);
            QCOMPARE(reports.entry(index).text, entries[index].text);
        }
    }
    // Every entryChanged during the refresh names the shown entry and no other.
    for (const QList<QVariant> &signal : std::as_const(changed))
        QCOMPARE(signal.at(0).value<qsizetype>(), shown);
}

void TestBatchReports::newBatchReplacesTheEntries()
{
    BatchReports reports;
    // Before any batch there is nothing to probe again.
    QVERIFY(!reports.startRefresh());
    const QStringList first = pathsOf({u"a.mp4"_s, u"b.mkv"_s});
    reports.startBatch(first);
    runRequest(reports, {reportOf(first[0], ReportState::Reported), reportOf(first[1], ReportState::Reported)}, 2);
    QSignalSpy reset(&reports, &BatchReports::reset);
    QSignalSpy shown(&reports, &BatchReports::shownChanged);

    const QStringList second = pathsOf({u"c.avi"_s});
    reports.startBatch(second);

    // One reset and one shownChanged: the old entries go together, and with no run started,
    // nothing is shown.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.current(), -1);
    QCOMPARE(reports.entry(0).path, second[0]);
    QCOMPARE(reports.entry(0).state, ReportState::Waiting);
    // heldBytes counts two bytes per character of text; a waiting entry holds only its path, so
    // /clips/c.avi, 12 characters, counts 24 bytes.
    QCOMPARE(reports.heldBytes(), qsizetype(second[0].size() * sizeof(QChar)));
    // A batch of nothing leaves nothing kept.
    reports.startBatch({});
    QCOMPARE(reports.count(), 0);
    QCOMPARE(reports.heldBytes(), 0);
    // With the batch empty there is again nothing to probe.
    QVERIFY(!reports.startRefresh());
}

void TestBatchReports::goesBackAndForward_data()
{
    QTest::addColumn<QString>("moves");
    QTest::addColumn<qsizetype>("expected");
    QTest::addColumn<int>("changes");

    // From the last of three: < goes back, > forward, a digit chooses that entry from a list.
    QTest::newRow("back") << u"<"_s << qsizetype(1) << 1;
    QTest::newRow("back to the first") << u"<<"_s << qsizetype(0) << 2;
    // Moves past either end change nothing and emit nothing, so three steps back from the last
    // still count 2 changes.
    QTest::newRow("not before the first") << u"<<<"_s << qsizetype(0) << 2;
    QTest::newRow("not after the last") << u">"_s << qsizetype(2) << 0;
    QTest::newRow("back and forward") << u"<<>"_s << qsizetype(1) << 3;
    QTest::newRow("chosen from the list") << u"0"_s << qsizetype(0) << 1;
    QTest::newRow("the one shown chosen again") << u"2"_s << qsizetype(2) << 0;
    // A choice past the list is ignored: entry 2 stays shown and nothing is emitted.
    QTest::newRow("past the list") << u"3"_s << qsizetype(2) << 0;
}

void TestBatchReports::goesBackAndForward()
{
    QFETCH(QString, moves);
    QFETCH(qsizetype, expected);
    QFETCH(int, changes);
    const QStringList paths = pathsOf({u"a.mp4"_s, u"b.mkv"_s, u"c.avi"_s});
    BatchReports reports;
    reports.startBatch(paths);
    runRequest(reports,
               {reportOf(paths[0], ReportState::Reported), reportOf(paths[1], ReportState::Reported),
                reportOf(paths[2], ReportState::Reported)},
               3);
    QSignalSpy shown(&reports, &BatchReports::shownChanged);

    for (const QChar move : std::as_const(moves)) {
        if (move == u'<')
            reports.goBack();
        else if (move == u'>')
            reports.goForward();
        else
            reports.setCurrent(move.digitValue());
    }

    QCOMPARE(reports.current(), expected);
    // shownChanged fires once for each move that changed the shown entry.
    QCOMPARE(shown.size(), changes);
}

void TestBatchReports::keepsWithinTheBound_data()
{
    QTest::addColumn<qsizetype>("bound");
    QTest::addColumn<qsizetype>("files");
    QTest::addColumn<qsizetype>("lines");
    QTest::addColumn<qsizetype>("lineLength");
    // The entry probed again at the end, if any.
    QTest::addColumn<qsizetype>("refreshed");
    // How far each entry was shortened: 0 not, 1 to its first and last lines, 2 to its first.
    QTest::addColumn<QList<int>>("expected");

    // A report of 100 lines of 100 characters takes some 20 KB; kept to its first and last lines,
    // some 6 KB; to its first, well under 1 KB.
    constexpr qsizetype KB = 1000;
    // Four reports of about 20 KB fit in 100 KB, so none is touched.
    QTest::newRow("within the bound") << 100 * KB << qsizetype(4) << qsizetype(100) << qsizetype(100) << qsizetype(-1)
                                      << QList<int>{0, 0, 0, 0};
    // Four reports of about 20 KB are past 50 KB: the three oldest keep their first and last
    // lines, the newest stays whole.
    QTest::newRow("past it, the oldest first")
        << 50 * KB << qsizetype(4) << qsizetype(100) << qsizetype(100) << qsizetype(-1) << QList<int>{1, 1, 1, 0};
    // Entry 0, probed again, counts as the newest, so it stays whole and entry 3 is shortened in
    // its place.
    QTest::newRow("one probed again is the newest")
        << 50 * KB << qsizetype(4) << qsizetype(100) << qsizetype(100) << qsizetype(0) << QList<int>{0, 1, 1, 1};
    QTest::newRow("many files: the oldest to their first line")
        << 50 * KB << qsizetype(12) << qsizetype(100) << qsizetype(100) << qsizetype(-1)
        << QList<int>{2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 0};
    // A 12 KB bound cannot hold even one 20 KB report, so the newest keeps its first and last
    // lines and the others only their first.
    QTest::newRow("a bound below one report: the newest too")
        << 12 * KB << qsizetype(3) << qsizetype(100) << qsizetype(100) << qsizetype(-1) << QList<int>{2, 2, 1};
    // Four lines of 10,000 characters make a report of some 80 KB; since kept lines are cut at 256
    // characters, keeping the first and last lines is enough here.
    QTest::newRow("few lines, each long")
        << 100 * KB << qsizetype(3) << qsizetype(4) << qsizetype(10 * KB) << qsizetype(-1) << QList<int>{1, 1, 0};
    // The bound as the program has it, with reports near the largest the tool's output makes:
    // 16 million characters, 32 MB.
    QTest::newRow("64 MiB") << BatchReports::DefaultBoundBytes << qsizetype(3) << qsizetype(16) << qsizetype(1000 * KB)
                            << qsizetype(-1) << QList<int>{1, 0, 0};
}

void TestBatchReports::keepsWithinTheBound()
{
    QFETCH(qsizetype, bound);
    QFETCH(qsizetype, files);
    QFETCH(qsizetype, lines);
    QFETCH(qsizetype, lineLength);
    QFETCH(qsizetype, refreshed);
    QFETCH(QList<int>, expected);
    QStringList names;
    for (qsizetype file = 0; file < files; ++file)
        names.append(u"clip%1.mp4"_s.arg(file));
    const QStringList paths = pathsOf(names);
    // The bound in bytes comes in through the constructor.
    BatchReports reports(bound);
    reports.startBatch(paths);
    QList<RunReport> runs;
    for (const QString &path : paths)
        runs.append(longReport(path, lines, lineLength));
    runRequest(reports, runs, files);
    // A refresh of one entry at the end, which makes it the newest report.
    if (refreshed >= 0) {
        reports.setCurrent(refreshed);
        QVERIFY(reports.startRefresh());
        runRequest(reports, {runs[refreshed]}, 1);
    }

    // The bound is checked first, with the bytes held printed if it fails.
    QVERIFY2(reports.heldBytes() <= bound, qPrintable(QString::number(reports.heldBytes())));
    qsizetype held = 0;
    QList<int> shortenings;
    for (qsizetype index = 0; index < reports.count(); ++index) {
        const BatchReports::Entry &entry = reports.entry(index);
        // The bytes of every text, summed, must equal heldBytes, so it counts texts and nothing
        // else.
        held += entry.text.size() * qsizetype(sizeof(QChar));
        shortenings.append(entry.shortening);
        // Whatever is left out, the path stays first and the notice says so.
        QVERIFY(entry.text.startsWith(paths[index] + u'\n'));
        // The notice appears exactly when the entry was shortened.
        QCOMPARE(entry.text.contains(u"[Shortened to keep the reports of the batch within "_s), entry.shortening > 0);
        if (entry.shortening == 0)
            QCOMPARE(entry.text, runs[index].text);
    }
    QCOMPARE(held, reports.heldBytes());
    QCOMPARE(shortenings, expected);
}

void TestBatchReports::shortenedReportKeepsItsEnds_data()
{
    QTest::addColumn<qsizetype>("bound");
    // The lines kept, the notice among them.
    QTest::addColumn<QStringList>("expected");

    const QString path = QDir::toNativeSeparators(u"/clips/a.mp4"_s);
    // Lines as longReport makes them, 100 characters without the newline.
    const auto line = [](int number) { return QString::number(number).leftJustified(100, u'x'); };
    QStringList head{path, QString()};
    for (int number = 0; number < 18; ++number)
        head.append(line(number));
    QStringList tail{QString(u"90" + QString(254, u'x') + u'\u2026')};
    for (int number = 91; number < 100; ++number)
        tail.append(line(number));

    // Two reports of 100 lines (102 with the path and the empty line below it), past a bound that
    // holds one and a half of them.
    QTest::newRow("its first and last lines") << qsizetype(30000)
                                              << head
            + QStringList{u"[Shortened to keep the reports of the batch within 29 KiB: 72 of its 102 lines left "
                          "out here, and the lines kept cut at 256 characters. Refresh probes the file again.]"_s}
            + tail;
    // A bound that holds half of one: the newer report keeps its first and last lines, the older
    // its first alone.
    QTest::newRow("its first line alone")
        << qsizetype(10000)
        << QStringList{path,
                       u"[Shortened to keep the reports of the batch within 10 KiB: 101 of its 102 lines left out "
                       "here, and the lines kept cut at 256 characters. Refresh probes the file again.]"_s};
}

void TestBatchReports::shortenedReportKeepsItsEnds()
{
    QFETCH(qsizetype, bound);
    QFETCH(QStringList, expected);
    const QStringList paths = pathsOf({u"a.mp4"_s, u"b.mkv"_s});
    BatchReports reports(bound);
    reports.startBatch(paths);
    // Line 90 of the first report is longer than a kept line may be.
    RunReport first = longReport(paths[0], 100, 100);
    first.text.replace(u"90"_s + QString(98, u'x'), u"90"_s + QString(300, u'x'));
    runRequest(reports, {first, longReport(paths[1], 100, 100)}, 2);

    // Only entry 0, the older report, is checked.
    QCOMPARE(reports.entry(0).text.split(u'\n'), expected);
}

// Runs with a core application and no windows, since BatchReports only emits signals.
QTEST_GUILESS_MAIN(TestBatchReports)
#include "tst_batchreports.moc"
