#include "reportcut.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Follows the characters kept of a cut line, on the same line.
constexpr QStringView LineCutMark = u"… [line cut: %1 more characters not shown]";
// Follows the lines kept of a report, on a line of its own.
constexpr QStringView LinesCutMark = u"[report cut: %1 more %2 not shown]";

// Qt's documents start a new line at each of these, U+FDD0 and U+FDD1 included, which mark where
// a frame begins and ends.
bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == u'\uFDD0' || c == u'\uFDD1';
}

// A count grouped by thousands, so that millions read at a glance; the same in every locale, as
// the rest of the report area's own words are English.
QString grouped(qsizetype count)
{
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return numbers.toString(count);
}

// A surrogate pair is one character.
qsizetype codePoints(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++count;
    }
    return count;
}

} // namespace

QString cutReport(QStringView output)
{
    QStringView report = output;
    if (const qsizetype start = report.indexOf(ReportStartMarker); start >= 0)
        report = report.sliced(start + ReportStartMarker.size());
    // FFmpeg prints the end marker once, as its last line; an earlier one came from the file
    // (its name, a tag) and must not cut the description short.
    if (const qsizetype end = report.lastIndexOf(ReportEndMarker); end >= 0)
        report.truncate(end);
    // Lines first: those left out need no cutting.
    return cutLongLines(cutManyLines(report));
}

QString cutLongLines(QStringView text, qsizetype longestLine)
{
    // Below nothing, nothing of a line is kept.
    longestLine = std::max<qsizetype>(longestLine, 0);
    QString shown;
    // Everything before this is in shown.
    qsizetype copied = 0;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = std::find_if(text.begin() + start, text.end(), endsLine) - text.begin();
        if (end - start > longestLine) {
            qsizetype kept = start + longestLine;
            if (kept > start && text[kept - 1].isHighSurrogate() && text[kept].isLowSurrogate())
                --kept;
            shown += text.sliced(copied, kept - copied);
            shown += lineCutMark(codePoints(text.sliced(kept, end - kept)));
            copied = end;
        }
        start = end + 1;
    }
    // A text without a cut line, as nearly every report is, is copied once.
    if (copied == 0)
        return text.toString();
    shown += text.sliced(copied);
    return shown;
}

QString cutManyLines(QStringView text, qsizetype mostLines)
{
    mostLines = std::max<qsizetype>(mostLines, 0);
    qsizetype lines = 0;
    // The length of the first mostLines lines, their line ends included.
    qsizetype kept = 0;
    const auto begin = text.begin();
    const auto end = text.end();
    for (auto c = std::find_if(begin, end, endsLine); c != end; c = std::find_if(c + 1, end, endsLine)) {
        if (*c == u'\r' && c + 1 != end && c[1] == u'\n')
            ++c;
        if (++lines == mostLines)
            kept = c + 1 - begin;
    }
    if (!text.isEmpty() && !endsLine(text.back()))
        ++lines;
    if (lines <= mostLines)
        return text.toString();
    return text.first(kept) + linesCutMark(lines - mostLines);
}

QString lineCutMark(qsizetype charactersLeftOut)
{
    return LineCutMark.toString().arg(grouped(charactersLeftOut));
}

QString linesCutMark(qsizetype linesLeftOut)
{
    return LinesCutMark.toString().arg(grouped(linesLeftOut), linesLeftOut == 1 ? u"line"_s : u"lines"_s);
}
