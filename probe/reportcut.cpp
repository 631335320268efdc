#include "reportcut.h"

QString cutReport(QStringView output)
{
    QStringView report = output;
    if (const qsizetype start = report.indexOf(ReportStartMarker); start >= 0)
        report = report.sliced(start + ReportStartMarker.size());
    // FFmpeg prints the end marker once, as its last line; an earlier one came from the file
    // (its name, a tag) and must not cut the description short.
    if (const qsizetype end = report.lastIndexOf(ReportEndMarker); end >= 0)
        report.truncate(end);
    return report.toString();
}
