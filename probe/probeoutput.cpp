#include "probeoutput.h"

#include <QUtf8StringView>

#include <algorithm>
#include <array>

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

// Windows-1252 for the bytes 0x80 to 0x9F; every byte from 0xA0 up stands for the code point of
// the same number. The five bytes the code page leaves undefined map to the control characters of
// the same number, as Windows maps them.
constexpr std::array<char16_t, 32> Windows1252High = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

char16_t fromWindows1252(uchar byte)
{
    return byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : char16_t(byte);
}

bool inRange(QByteArrayView bytes, qsizetype at, uchar low, uchar high)
{
    return at < bytes.size() && uchar(bytes[at]) >= low && uchar(bytes[at]) <= high;
}

// The length of the well-formed UTF-8 sequence that starts at bytes[at] (overlong forms, encoded
// surrogates and code points past U+10FFFF are not), or 0 where none starts there.
qsizetype utf8SequenceLength(QByteArrayView bytes, qsizetype at)
{
    const auto lead = uchar(bytes[at]);
    // The range of the second byte depends on the first; the bytes after it are plain
    // continuation bytes.
    uchar low = 0x80;
    uchar high = 0xBF;
    qsizetype length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (!inRange(bytes, at + 1, low, high))
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (!inRange(bytes, at + i, 0x80, 0xBF))
            return 0;
    }
    return length;
}

// FFmpeg writes UTF-8, but copies some tags byte for byte from the file, and older files hold
// 8-bit Western text there. Qt's decoders turn every such byte into a replacement mark, so text
// that is not valid UTF-8 is decoded here: each well-formed UTF-8 sequence as UTF-8, every other
// byte on its own as Windows-1252.
QString decodeUtf8OrWindows1252(QByteArrayView bytes)
{
    if (QUtf8StringView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    // Valid stretches go to Qt's decoder whole; the bytes between them one by one.
    qsizetype stretch = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = uchar(bytes[at]) < 0x80 ? 1 : utf8SequenceLength(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        text.append(QString::fromUtf8(bytes.sliced(stretch, at - stretch)));
        text.append(QChar(fromWindows1252(uchar(bytes[at]))));
        stretch = ++at;
    }
    text.append(QString::fromUtf8(bytes.sliced(stretch)));
    return text;
}

// Characters that act on whatever shows or receives the text rather than being shown: control
// characters (a copied report pasted into a terminal would carry its escape sequences), the
// bidirectional overrides, isolates and marks, which reorder what is around them, and the line and
// paragraph separators and the two marks the text system keeps for its frames (U+FDD0, U+FDD1),
// which the report area breaks lines at: a line of the tool's could pass for one of the program's
// own. Characters that show nothing at all (the zero-width space, the
// byte order mark, the interlinear annotation marks) would hide a difference in a name. Line
// breaks and tabs are text.
bool isHidden(char16_t c)
{
    if (c == u'\n' || c == u'\r' || c == u'\t')
        return false;
    return c < u' ' || (c >= u'\x7f' && c < u'\xa0') || (c >= u'\u202a' && c <= u'\u202e')
        || (c >= u'\u2066' && c <= u'\u2069') || c == u'\u200b' || c == u'\u200e' || c == u'\u200f' || c == u'\u061c'
        || c == u'\u2028' || c == u'\u2029' || c == u'\ufdd0' || c == u'\ufdd1' || c == u'\ufeff'
        || (c >= u'\ufff9' && c <= u'\ufffb');
}

} // namespace

bool ProbeOutput::append(QByteArrayView piece)
{
    const qsizetype room = Limit - m_bytes.size();
    m_bytes.append(piece.first(std::min(room, piece.size())));
    return !isFull();
}

QString ProbeOutput::text() const
{
    QByteArray withoutNuls;
    QByteArrayView bytes = m_bytes;
    if (bytes.contains('\0')) {
        withoutNuls = m_bytes;
        withoutNuls.replace('\0', QByteArrayView());
        bytes = withoutNuls;
    }
    QString decoded = decodeUtf8OrWindows1252(bytes);

    qsizetype begin = 0;
    qsizetype end = decoded.size();
    while (begin < end && isBlank(decoded.at(begin)))
        ++begin;
    while (end > begin && isBlank(decoded.at(end - 1)))
        --end;
    // Trimmed in place: the output can reach 16 MiB, and a trimmed copy would be as large again.
    decoded.truncate(end);
    decoded.remove(0, begin);
    std::replace_if(
        decoded.begin(), decoded.end(), [](QChar c) { return isHidden(c.unicode()); }, QChar::ReplacementCharacter);
    return decoded;
}
