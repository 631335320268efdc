#include "reportcut.h"

#include <QLocale>

#include <algorithm>

namespace {

// Follows the characters kept of a cut line, on the same line.
constexpr QStringView LineCutMark = u"… [line cut: %1 more characters not shown]";

bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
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
    return cutLongLines(report);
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

QString lineCutMark(qsizetype charactersLeftOut)
{
    // Grouped by thousands, so that millions read at a glance; the same in every locale, as the
    // rest of the report area's own words are English.
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return LineCutMark.toString().arg(numbers.toString(charactersLeftOut));
}
