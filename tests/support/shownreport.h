#pragma once

#include <QDir>
#include <QString>

// What the report area shows once path is probed: the path as the person's system writes it, a
// blank line, then what the tool printed after the first input marker.
inline QString shownReport(const QString &path, const QString &report)
{
    return QDir::toNativeSeparators(path) + u"\n\n" + report;
}
