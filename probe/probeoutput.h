#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Everything the probe tool printed during one run, kept as raw bytes so that a character split
// between two reads stays whole; it is decoded once, when the run is over.
class ProbeOutput
{
public:
    // A tool that prints without end must not exhaust memory; what comes past this is dropped.
    static constexpr qsizetype Limit = qsizetype(16) * 1024 * 1024;

    // Returns false once the limit is reached: the caller should end the tool.
    bool append(QByteArrayView piece);
    bool isFull() const { return m_bytes.size() >= Limit; }
    qsizetype size() const { return m_bytes.size(); }

    // The output as text: NUL bytes removed, decoded as UTF-8 where it is valid UTF-8 and byte by
    // byte as Windows-1252 where it is not, control characters and spaces trimmed at both ends.
    // Inside, control characters other than line breaks and tabs, the bidirectional overrides,
    // isolates and marks (U+202A to U+202E, U+2066 to U+2069, U+200E, U+200F, U+061C), the line and
    // paragraph separators (U+2028, U+2029), the zero-width space (U+200B), the byte order mark
    // (U+FEFF) and the interlinear annotation marks (U+FFF9 to U+FFFB) are shown as replacement
    // marks (U+FFFD).
    QString text() const;

private:
    QByteArray m_bytes;
};
