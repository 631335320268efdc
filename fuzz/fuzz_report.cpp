// The report from the tool's raw output: bytes collected piece by piece, turned into text, cut
// between the markers, its long lines cut.

#include "fuzzcheck.h"
#include "probeoutput.h"
#include "reportcut.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QUtf8StringView>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace {

QString reportOf(const std::vector<QByteArrayView> &pieces)
{
    ProbeOutput output;
    for (const QByteArrayView piece : pieces)
        output.append(piece);
    return cutReport(output.text());
}

bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

qsizetype longestLine(QStringView text)
{
    qsizetype longest = 0;
    qsizetype length = 0;
    for (const QChar c : text) {
        length = endsLine(c) ? 0 : length + 1;
        longest = std::max(longest, length);
    }
    return longest;
}

// No line the report area shows is longer than this: the limit, then the mark of a line that held
// all the output there can be.
const qsizetype LongestShownLine = LongestReportLine + lineCutMark(ProbeOutput::Limit).size();

QByteArray withoutNuls(QByteArrayView bytes)
{
    QByteArray kept = bytes.toByteArray();
    kept.removeIf([](char c) { return c == '\0'; });
    return kept;
}

// How bytes read on their own, untrimmed: between two letters nothing is blank at either end, and
// a letter ends any UTF-8 sequence, so the bytes decode as they do inside any other output.
QString textOf(QByteArrayView bytes)
{
    ProbeOutput output;
    output.append("x");
    output.append(bytes);
    output.append("x");
    const QString text = output.text();
    return text.sliced(1, text.size() - 2);
}

// Whether the report must show c as a mark: control characters but line breaks and tabs, the
// bidirectional overrides, isolates and marks, the line and paragraph separators, and what shows
// nothing (zero-width space, byte order mark, interlinear annotation marks).
bool mustBeMarked(QChar c)
{
    if (c == u'\n' || c == u'\r' || c == u'\t')
        return false;
    const char16_t code = c.unicode();
    constexpr std::array<char16_t, 7> Single = {0x061C, 0x200B, 0x200E, 0x200F, 0x2028, 0x2029, 0xFEFF};
    return c.category() == QChar::Other_Control || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069) || (code >= 0xFFF9 && code <= 0xFFFB)
        || std::find(Single.begin(), Single.end(), code) != Single.end();
}

QString marked(QString text)
{
    std::replace_if(text.begin(), text.end(), mustBeMarked, QChar::ReplacementCharacter);
    return text;
}

// Whether the bytes hold something that the text may show as a replacement mark: one of its own,
// or what could decode to a character that must be marked (a control byte, a byte from 0x7F to
// 0x9F, the start of the UTF-8 of an override or isolate).
bool mayShowMarks(QByteArrayView bytes)
{
    const bool controlByte = std::any_of(bytes.begin(), bytes.end(), [](char byte) {
        const auto b = uchar(byte);
        return (b < 0x20 && b != '\n' && b != '\r' && b != '\t') || (b >= 0x7F && b < 0xA0);
    });
    return controlByte || bytes.contains("\xef\xbf\xbd") || bytes.contains("\xe2\x80") || bytes.contains("\xe2\x81");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes = bytesOf(data, size);
    const QString report = reportOf({bytes});

    // Valid UTF-8 decodes as Qt decodes it, with the characters that act on what shows the text
    // marked; anything else never turns into replacement marks of ours, only where the bytes of one
    // or of a marked character stood. No marked character is left in the report.
    const QByteArray kept = withoutNuls(bytes);
    const QString text = textOf(bytes);
    if (QUtf8StringView(kept).isValidUtf8())
        require(text == marked(QString::fromUtf8(kept)), "valid UTF-8 decodes as UTF-8, marked", text);
    require(!text.contains(QChar::ReplacementCharacter) || mayShowMarks(kept),
            "no replacement mark unless the output held one or a character to mark", text);
    require(std::none_of(report.begin(), report.end(), mustBeMarked), "nothing in the report to mark", report);
    require(longestLine(report) <= LongestShownLine, "no line longer than the limit and the mark");

    // The cuts come from the input itself, so that a finding replays the same way.
    std::minstd_rand random(std::minstd_rand::result_type(qHash(bytes)));
    const auto anyPosition = [&random, size] {
        return qsizetype(std::uniform_int_distribution<size_t>(0, size)(random));
    };

    // However the tool's writes cut its output (inside a character or a marker, into empty
    // pieces), the report is the same.
    std::vector<qsizetype> cuts(std::uniform_int_distribution<size_t>(1, 8)(random));
    std::generate(cuts.begin(), cuts.end(), anyPosition);
    std::sort(cuts.begin(), cuts.end());
    std::vector<QByteArrayView> pieces;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        pieces.push_back(bytes.sliced(from, cut - from));
        from = cut;
    }
    pieces.push_back(bytes.sliced(from));
    require(reportOf(pieces) == report, "pieces give the report of the whole");
    std::vector<QByteArrayView> singleBytes;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        singleBytes.push_back(bytes.sliced(i, 1));
    require(reportOf(singleBytes) == report, "single bytes give the report of the whole");

    // Between the markers: the input cut into a, b and c gives a + start + b + end + c, whose
    // report is exactly b, whatever b holds (markers included: only the first start marker and the
    // last end marker count). That holds when a has no start marker and c no end marker (an end
    // marker in a comes before the start, a start marker in c after the end), NUL bytes dropped.
    // Neither marker begins as it ends, so none can arise across a seam either.
    qsizetype aEnd = anyPosition();
    qsizetype bEnd = anyPosition();
    if (aEnd > bEnd)
        std::swap(aEnd, bEnd);
    const QByteArrayView a = bytes.first(aEnd);
    const QByteArrayView b = bytes.sliced(aEnd, bEnd - aEnd);
    const QByteArrayView c = bytes.sliced(bEnd);
    if (!textOf(a).contains(ReportStartMarker) && !textOf(c).contains(ReportEndMarker)) {
        const QString middle = textOf(b);
        const QByteArray framed =
            a.toByteArray() + ReportStartMarker.toUtf8() + b.toByteArray() + ReportEndMarker.toUtf8() + c.toByteArray();
        const QString framedReport = reportOf({framed});
        const QString shownMiddle = cutLongLines(middle);
        require(framedReport == shownMiddle, "the report of a + start + b + end + c is b, long lines cut",
                framedReport + u"\n----\n" + shownMiddle);
        require(longestLine(middle) > LongestReportLine || shownMiddle == middle,
                "lines no longer than the limit are kept as they are");
    }

    // With a limit of the input's own choosing, short enough to meet: each line past it keeps its
    // first characters, never half of a surrogate pair, then the mark with the number of
    // characters left out; every other line and every line end stays.
    const qsizetype limit = anyPosition() + 1;
    QString expected;
    for (qsizetype start = 0; start <= text.size();) {
        const qsizetype end = std::find_if(text.begin() + start, text.end(), endsLine) - text.begin();
        const QStringView line = QStringView(text).sliced(start, end - start);
        if (line.size() <= limit) {
            expected += line;
        } else {
            const bool pairAtCut = line[limit - 1].isHighSurrogate() && line[limit].isLowSurrogate();
            const qsizetype shownLength = limit - (pairAtCut ? 1 : 0);
            expected += line.first(shownLength) + lineCutMark(line.sliced(shownLength).toUcs4().size());
        }
        if (end < text.size())
            expected += text[end];
        start = end + 1;
    }
    const QString shown = cutLongLines(text, limit);
    require(shown == expected, "each line past the limit is cut there and marked", shown + u"\n----\n" + expected);
    require(QStringView(shown).isValidUtf16(), "a cut line is valid UTF-16", shown);
    require(longestLine(shown) <= limit + lineCutMark(qsizetype(size)).size(),
            "no line longer than the limit and the mark", shown);
    return 0;
}
