/*
 * Checks the functions that trim a media tool's report text; each test pairs a data table with a
 * slot that compares one call against the expected string. cutReport keeps the part after the
 * first start marker up to the last end marker, then cuts long lines and surplus lines within that
 * part. cutLongLines shortens each line past a limit to that limit plus a mark giving how many
 * characters were left out. cutManyLines keeps the first lines and puts one mark in place of the
 * rest. Expected strings are built with lineCutMark and linesCutMark, so most rows follow the
 * marks' wording.
 */
#include "reportcut.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each slot ending in _data fills a table, and QTest runs the slot of the same name without the
// suffix once per row.
class TestReportCut : public QObject
{
    Q_OBJECT

private slots:
    void cut_data();
    void cut();
    void longLines_data();
    void longLines();
    void limitsOfNothing_data();
    void limitsOfNothing();
    void manyLines_data();
    void manyLines();
};

namespace {

// Ties the rows to the library's own limit, so the worked lengths below stay relative to it.
constexpr qsizetype Limit = LongestReportLine;

// Makes length copies of 'x' with no line end, so line(Limit + 5) is one line five characters over
// the limit.
QString line(qsizetype length)
{
    return {length, u'x'};
}

} // namespace

void TestReportCut::cut_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("report");

    const QString end = ReportEndMarker.toString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("no marker: whole text")
        << u"x.mp4: No such file or directory"_s << u"x.mp4: No such file or directory"_s;
    // The report starts right after "Input #0," and keeps the space that follows, which is why the
    // expected strings begin with a space.
    QTest::newRow("both markers") << QString(
        u"ffmpeg version 5.1\nInput #0, mov, from 'a.mp4':\n  Duration: 00:00:02.00\n" + end)
                                  << u" mov, from 'a.mp4':\n  Duration: 00:00:02.00\n"_s;
    QTest::newRow("start marker only") << u"head Input #0, wav\n  tail"_s << u" wav\n  tail"_s;
    // Without a start marker the report runs from the beginning up to the end marker, and what
    // follows it is dropped.
    QTest::newRow("end marker only") << QString(u"head\n" + end + u"\ntail") << u"head\n"_s;
    QTest::newRow("white space after the start marker kept")
        << QString(u"Input #0,\n\t  x  \n" + end) << u"\n\t  x  \n"_s;
    QTest::newRow("first start marker counts") << QString(u"Input #0, a Input #0, b" + end) << u" a Input #0, b"_s;
    // Only the last end marker ends the report, so one appearing earlier, in a path or a tag,
    // stays in.
    QTest::newRow("last end marker counts")
        << QString(u"Input #0, a" + end + u" b" + end) << QString(u" a" + end + u" b");
    QTest::newRow("end marker in the path") << QString(u"Input #0, mov, from '/clips/" + end
                                                       + u".mp4':\n  Duration: 00:00:02.00\n"
                                                         u"  Stream #0:0: Video: h264\n"
                                                       + end + u"\n")
                                            << QString(u" mov, from '/clips/" + end
                                                       + u".mp4':\n  Duration: 00:00:02.00\n"
                                                         u"  Stream #0:0: Video: h264\n");
    QTest::newRow("end marker in a tag") << QString(
        u"Input #0, avi\n    title : Holiday " + end + u" (remaster)\n  Stream #0:0: Audio\n"
        + end) << QString(u" avi\n    title : Holiday " + end + u" (remaster)\n  Stream #0:0: Audio\n");
    // An end marker before the start is dropped with the rest of the head rather than ending the
    // report.
    QTest::newRow("end marker before the start marker is not the end") << QString(end + u" Input #0, a\n") << u" a\n"_s;
    // A lower-case start marker matches nothing, so the text comes back unchanged.
    QTest::newRow("markers are case-sensitive") << u"input #0, a at least one output file must be specified"_s
                                                << u"input #0, a at least one output file must be specified"_s;
    QTest::newRow("markers alone") << QString(u"Input #0," + end) << QString();
    QTest::newRow("long line between the markers cut") << QString(u"Input #0, a\n" + line(Limit + 5) + u"\n" + end)
                                                       << QString(u" a\n" + line(Limit) + lineCutMark(5) + u"\n");
    // The line " a" counts too: 1 + (MostReportLines + 5) lines, of which MostReportLines are kept
    // and 6 go into the mark.
    QTest::newRow("many lines between the markers cut")
        << QString(u"Input #0, a\n" + u"b\n"_s.repeated(MostReportLines + 5) + end)
        << QString(u" a\n" + u"b\n"_s.repeated(MostReportLines - 1) + linesCutMark(6));
}

void TestReportCut::cut()
{
    QFETCH(QString, output);
    QFETCH(QString, report);
    QCOMPARE(cutReport(output), report);
}

void TestReportCut::longLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const QString emoji = u"\U0001F600"_s;
    const QString acute = u"\u0301"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("short lines") << u"a\n\n  b\r\n\tc\n"_s << u"a\n\n  b\r\n\tc\n"_s;
    QTest::newRow("at the limit") << line(Limit) << line(Limit);
    QTest::newRow("one over") << line(Limit + 1) << QString(line(Limit) + lineCutMark(1));
    // The mark is an ellipsis and a bracketed count grouped with commas: Limit + 1,234,567
    // characters leave 1,234,567 out.
    QTest::newRow("the mark's words and count")
        << line(Limit + 1'234'567) << QString(line(Limit) + u"\u2026 [line cut: 1,234,567 more characters not shown]");
    // The limit holds per line, not for the whole text, so 10,000 short lines pass unchanged.
    QTest::newRow("many short lines, more than the limit in all")
        << u"    comment         : short\n"_s.repeated(10'000) << u"    comment         : short\n"_s.repeated(10'000);
    QTest::newRow("long line between short ones, its line end kept")
        << QString(u"head\n" + line(Limit + 2) + u"\r\ntail")
        << QString(u"head\n" + line(Limit) + lineCutMark(2) + u"\r\ntail");
    QTest::newRow("two long lines") << QString(line(Limit + 1) + u"\n" + line(Limit + 3))
                                    << QString(line(Limit) + lineCutMark(1) + u"\n" + line(Limit) + lineCutMark(3));
    // CR, U+2029 and the frame marks U+FDD0 and U+FDD1 each end a line, so lines at the limit on
    // both sides stay whole.
    QTest::newRow("carriage return ends a line")
        << QString(line(Limit) + u"\r" + line(Limit)) << QString(line(Limit) + u"\r" + line(Limit));
    QTest::newRow("paragraph separator ends a line")
        << QString(line(Limit) + u"\u2029" + line(Limit)) << QString(line(Limit) + u"\u2029" + line(Limit));
    QTest::newRow("frame marks end a line") << QString(line(Limit) + u"\uFDD0" + line(Limit) + u"\uFDD1" + line(Limit))
                                            << QString(line(Limit) + u"\uFDD0" + line(Limit) + u"\uFDD1" + line(Limit));
    // U+2028 does not end a line: Limit/2 + 1 + Limit/2 characters form one line one over, so the
    // last x is cut.
    QTest::newRow("line separator breaks within a line")
        << QString(line(Limit / 2) + u"\u2028" + line(Limit / 2))
        << QString(line(Limit / 2) + u"\u2028" + line(Limit / 2 - 1) + lineCutMark(1));
    // A surrogate pair is never split: after Limit - 1 x it would straddle the cut, so it goes,
    // and the mark counts it and y as 2.
    QTest::newRow("surrogate pair across the cut kept whole, left out")
        << QString(line(Limit - 1) + emoji + u"y") << QString(line(Limit - 1) + lineCutMark(2));
    QTest::newRow("surrogate pair just before the cut kept")
        << QString(line(Limit - 2) + emoji + u"yz") << QString(line(Limit - 2) + emoji + lineCutMark(2));
    QTest::newRow("pair of surrogates counted as one character")
        << QString(line(Limit) + emoji + emoji + u"y") << QString(line(Limit) + lineCutMark(3));
    // Combining marks count one by one and their run may be cut: 1 + Limit + 10 characters keep a
    // and Limit - 1 marks and report 11.
    QTest::newRow("combining marks, one cluster")
        << QString(u"a" + acute.repeated(Limit + 10)) << QString(u"a" + acute.repeated(Limit - 1) + lineCutMark(11));
}

// Lines past the limit end in the mark; everything else is kept as it was.
void TestReportCut::longLines()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(cutLongLines(text), shown);
}

void TestReportCut::limitsOfNothing_data()
{
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const QString lines = u"ab\n\ncd"_s;
    const QString marked = QString(lineCutMark(2) + u"\n\n" + lineCutMark(2));
    // A limit of 0 replaces each nonempty line by its mark alone, while the empty line between
    // them stays empty.
    QTest::newRow("0: each line's mark alone") << qsizetype(0) << lines << marked;
    QTest::newRow("below 0, as 0") << qsizetype(-5) << lines << marked;
    // A pair cannot fit in a limit of 1, so it is left out whole and counted with y as 2.
    QTest::newRow("1, a surrogate pair first: left out whole") << qsizetype(1) << u"\U0001F600y"_s << lineCutMark(2);
}

void TestReportCut::limitsOfNothing()
{
    QFETCH(qsizetype, limit);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(cutLongLines(text, limit), shown);
}

void TestReportCut::manyLines_data()
{
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty") << qsizetype(3) << QString() << QString();
    QTest::newRow("at the limit") << qsizetype(3) << u"a\nb\nc\n"_s << u"a\nb\nc\n"_s;
    // A last line without a line end still counts, and the line end after the third line does not
    // start a fourth.
    QTest::newRow("at the limit, no line end after the last") << qsizetype(3) << u"a\nb\nc"_s << u"a\nb\nc"_s;
    // The mark takes the place of the remaining lines, has no line end of its own and uses the
    // singular for one.
    QTest::newRow("one over") << qsizetype(3) << u"a\nb\nc\nd"_s << u"a\nb\nc\n[report cut: 1 more line not shown]"_s;
    QTest::newRow("the mark's words and count")
        << qsizetype(1) << u"x\n"_s.repeated(1'234'568) << u"x\n[report cut: 1,234,567 more lines not shown]"_s;
    QTest::newRow("empty lines count") << qsizetype(2) << u"\n\n\n\n"_s << QString(u"\n\n" + linesCutMark(2));
    QTest::newRow("CR LF ends one line") << qsizetype(2) << u"a\r\nb\r\nc\r\n"_s
                                         << QString(u"a\r\nb\r\n" + linesCutMark(1));
    // The text is four lines: a, b, an empty one and c, so two are left out.
    QTest::newRow("CR alone ends a line") << qsizetype(2) << u"a\rb\r\rc"_s << QString(u"a\rb\r" + linesCutMark(2));
    // LF then CR are two line ends, giving lines a, an empty one and b.
    QTest::newRow("LF CR ends two") << qsizetype(1) << u"a\n\rb"_s << QString(u"a\n" + linesCutMark(2));
    QTest::newRow("paragraph separator and frame marks end lines")
        << qsizetype(1) << u"a\u2029b\uFDD0c\uFDD1d"_s << QString(u"a\u2029" + linesCutMark(3));
    QTest::newRow("line separator breaks within a line")
        << qsizetype(1) << u"a\u2028b\nc"_s << QString(u"a\u2028b\n" + linesCutMark(1));
    QTest::newRow("0: the mark alone") << qsizetype(0) << u"a\nb"_s << linesCutMark(2);
    QTest::newRow("below 0, as 0") << qsizetype(-5) << u"a\nb"_s << linesCutMark(2);
    // An empty text has no lines to leave out, so even a limit of 0 adds no mark.
    QTest::newRow("0, nothing to leave out") << qsizetype(0) << QString() << QString();
}

// The first lines are kept as they were; one line of the mark stands for the rest.
void TestReportCut::manyLines()
{
    QFETCH(qsizetype, limit);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(cutManyLines(text, limit), shown);
}

// Builds a main that runs the slots without creating an application object; the rows need only
// strings.
QTEST_APPLESS_MAIN(TestReportCut)
#include "tst_reportcut.moc"
