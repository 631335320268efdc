#pragma once

#include <QString>
#include <QStringView>

// FFmpeg describes its input after this marker...
inline constexpr QStringView ReportStartMarker = u"Input #0,";
// ...and complains about the missing output file after the description, as its last line.
inline constexpr QStringView ReportEndMarker = u"At least one output file must be specified";

// A line longer than this many characters (UTF-16 code units) is shown cut. Qt lays a line out
// whole, at a cost that grows with its length: a line of 16 MiB of combining marks, one cluster of
// eight million characters, kept the window busy for seconds and raised its peak memory by 356 MiB.
// A line at the limit shows in tens of milliseconds. FFmpeg's own lines are under a thousand
// characters and its longest tags (lyrics, a comment holding a picture) a few KiB.
inline constexpr qsizetype LongestReportLine = qsizetype(64) * 1024;

// The report shows at most this many lines. The report area takes about 10 microseconds and 1 KiB
// for each line it holds, however short: 8.4 million lines of one letter kept the window busy for
// 48 s at 1.29 GB, where 20,000 show in under 0.2 s. FFmpeg's report of a file with 300 chapters
// is about a thousand lines.
inline constexpr qsizetype MostReportLines = 20'000;

// The part of the tool's output that describes the input file: what lies after the first start
// marker and before the last end marker that follows it, each line longer than LongestReportLine
// cut (cutLongLines) and the lines after the first MostReportLines left out (cutManyLines).
// Without a marker the text stays whole on that side.
QString cutReport(QStringView output);

// The text with each line longer than longestLine cut after that many characters, or one fewer
// where the cut would split a surrogate pair, and followed by lineCutMark(). Lines end where the
// report area starts a new one: at a line feed, a carriage return, a paragraph separator, or one
// of the two characters Qt's documents keep for the edges of frames (U+FDD0, U+FDD1).
// Shorter lines stay as they are. A limit of 0 or less keeps nothing of a line but its mark.
QString cutLongLines(QStringView text, qsizetype longestLine = LongestReportLine);

// The text's first mostLines lines, each with its line end, and then, where more followed, a line
// of linesCutMark() in place of the rest. Lines end as for cutLongLines(), a carriage return and
// the line feed after it counting as one end, as the report area shows them; text after the last
// line end is a line too. A limit of 0 or less keeps nothing but the mark.
QString cutManyLines(QStringView text, qsizetype mostLines = MostReportLines);

// Stands where a line was cut, telling how many characters (code points) were left out.
QString lineCutMark(qsizetype charactersLeftOut);

// Stands on a line of its own after the lines kept of a report, telling how many were left out.
QString linesCutMark(qsizetype linesLeftOut);
