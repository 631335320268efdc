/*
 * Checks ProbeOutput, which gathers the bytes a probing tool prints, piece by piece, into display
 * text capped at ProbeOutput::Limit. Each text row gives raw bytes and the text expected: blank
 * ends trimmed, NUL bytes removed, UTF-8 decoded, bytes that form no valid UTF-8 read one by one
 * as Windows-1252, and characters that could act on a window or terminal shown as U+FFFD. text()
 * feeds the same bytes whole, in two pieces split at every offset and one byte at a time, so the
 * result must not depend on how the writes were cut.
 */
#include "probeoutput.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestProbeOutput : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void stopsAtTheLimit();
};

void TestProbeOutput::text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("only white space") << QByteArray(" \r\n\t ") << QString();
    QTest::newRow("trimmed at both ends, kept inside")
        << QByteArray("\n  Duration: 00:00:02.00\r\n  Stream #0:0\n\n")
        << u"Duration: 00:00:02.00\r\n  Stream #0:0"_s;
    // At the ends, control characters are trimmed like spaces, while DEL is kept and shown as a
    // mark: "data\x7f\x02" loses the \x02, then DEL becomes U+FFFD.
    QTest::newRow("control characters count as blank, DEL does not")
        << QByteArray("\x01\x1f" "data\x7f\x02") << u"data\uFFFD"_s;
    // Only ASCII blanks and controls are trimmed; a no-break space stays at both ends.
    QTest::newRow("no-break space is not blank")
        << QByteArray("\xc2\xa0x\xc2\xa0") << u"\u00a0x\u00a0"_s;
    // The size is given explicitly so the array keeps its embedded NUL bytes, which are dropped
    // wherever they stand.
    QTest::newRow("NUL bytes removed") << QByteArray("a\0b\0\0c", 6) << u"abc"_s;
    QTest::newRow("UTF-8 decoded") << QByteArray("title: T\xc3\xabst \xe2\x9c\x93 \xf0\x9f\x8e\xac")
                                   << u"title: T\u00ebst \u2713 \U0001F3AC"_s;
    QTest::newRow("repeated values kept")
        << QByteArray("Stream #0:0(und): 512 kb/s\nStream #0:1(und): 512 kb/s\n")
        << u"Stream #0:0(und): 512 kb/s\nStream #0:1(und): 512 kb/s"_s;

    // Bytes that are not UTF-8: 8-bit Western text (Windows-1252) copied from the file's tags.
    QTest::newRow("ASCII") << QByteArray("title : Cafe Ole") << u"title : Cafe Ole"_s;
    QTest::newRow("UTF-8 in several scripts")
        << QByteArray("Caf\xc3\xa9 \xd0\x9c\xd0\xb8\xd1\x80 \xce\xb1\xce\xb2 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d "
                      "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac")
        << u"Caf\u00e9 \u041c\u0438\u0440 \u03b1\u03b2 \u05e9\u05dc\u05d5\u05dd \u65e5\u672c \U0001F3AC"_s;
    // Valid UTF-8 that encodes U+FFFD decodes to one mark, not one per byte.
    QTest::newRow("the UTF-8 of a replacement mark stays one")
        << QByteArray("a\xef\xbf\xbd" "b") << u"a\uFFFD" "b"_s;
    QTest::newRow("Windows-1252 alone") << QByteArray("\xe9") << u"\u00e9"_s;
    QTest::newRow("Windows-1252 between ASCII")
        << QByteArray("Caf\xe9 Ol\xe9, \x80" "5, \x93quoted\x94 \x85") << u"Caf\u00e9 Ol\u00e9, \u20ac" "5, \u201cquoted\u201d \u2026"_s;
    // UTF-8 and Windows-1252 are decided sequence by sequence, so both can alternate in one text.
    QTest::newRow("Windows-1252 next to UTF-8")
        << QByteArray("\xc3\xa9\xe9\xc3\xa9\x92") << u"\u00e9\u00e9\u00e9\u2019"_s;
    QTest::newRow("stray continuation byte") << QByteArray("a\x80\xbf" "b") << u"a\u20ac\u00bf" "b"_s;
    // A sequence cut off by the end of all the bytes falls back to single bytes; only the end of
    // the whole output decides this, never the end of one append.
    QTest::newRow("sequence cut off at the end") << QByteArray("a\xe2\x82") << u"a\u00e2\u201a"_s;
    QTest::newRow("sequence cut off in the middle")
        << QByteArray("a\xf0\x9f\x8e" "b\xc3") << u"a\u00f0\u0178\u017d" "b\u00c3"_s;
    // Overlong and surrogate encodings are invalid UTF-8, so each of their bytes is read as
    // Windows-1252 instead.
    QTest::newRow("overlong encoding") << QByteArray("\xc0\xaf \xe0\x80\xaf") << u"\u00c0\u00af \u00e0\u20ac\u00af"_s;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << u"\u00ed\u00a0\u20ac"_s;
    // 0x90 is one of the five bytes Windows-1252 leaves undefined: a control character.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << u"\u00f4\uFFFD\u20ac\u20ac"_s;
    // These bytes are controls once read as Windows-1252, so each becomes a mark like any other
    // control character.
    QTest::newRow("the five bytes Windows-1252 leaves undefined, control characters")
        << QByteArray("<\x81\x8d\x8f\x90\x9d>") << u"<\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD>"_s;

    // What would act on the window, or on a terminal the report is pasted into, is shown as a
    // mark; line breaks and tabs stay, and so does every printable character around the marks.
    QTest::newRow("terminal escape sequence") << QByteArray("a\x1b[2Jb") << u"a\uFFFD[2Jb"_s;
    // Inside the text, controls are marked rather than trimmed, unlike at the ends.
    QTest::newRow("bell, backspace, form feed, vertical tab")
        << QByteArray("a\x07" "b\x08" "c\x0c" "d\x0b" "e") << u"a\uFFFD" "b\uFFFD" "c\uFFFD" "d\uFFFD" "e"_s;
    QTest::newRow("line breaks and tabs kept") << QByteArray("a\tb\r\nc\nd") << u"a\tb\r\nc\nd"_s;
    // C1 controls are marked also when they arrive as valid UTF-8.
    QTest::newRow("C1 control characters in UTF-8")
        << QByteArray("a\xc2\x9b" "1m\xc2\x85" "b") << u"a\uFFFD" "1m\uFFFD" "b"_s;
    QTest::newRow("right-to-left override")
        << QByteArray("clip\xe2\x80\xae" "4pm.exe") << u"clip\uFFFD" "4pm.exe"_s;
    // Nine direction characters, nine marks.
    QTest::newRow("every override and isolate")
        << QByteArray("\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae"
                      "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9")
        << QString(9, QChar::ReplacementCharacter);
    QTest::newRow("line and paragraph separators, which would start a line of their own")
        << QByteArray("a\xe2\x80\xa8[Probe stopped]\xe2\x80\xa9" "b") << u"a\uFFFD[Probe stopped]\uFFFD" "b"_s;
    QTest::newRow("the text system's frame marks, which would start a line too")
        << QByteArray("a\xef\xb7\x90[Probe stopped]\xef\xb7\x91" "b") << u"a\uFFFD[Probe stopped]\uFFFD" "b"_s;
    // Eight characters, eight marks.
    QTest::newRow("direction marks, and what shows nothing")
        << QByteArray("\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c\xe2\x80\x8b\xef\xbb\xbf\xef\xbf\xb9\xef\xbf\xba\xef\xbf\xbb")
        << QString(8, QChar::ReplacementCharacter);
    // The code points right beside each marked range pass through, so every marked range is
    // exactly as wide as intended.
    QTest::newRow("their neighbours in Unicode are kept")
        << QByteArray("\xe2\x80\xa7|\xe2\x80\xaf|\xe2\x81\xa5|\xe2\x81\xaa|\xc2\xa0|\xe2\x80\x8c\xe2\x80\x8d|"
                      "\xd8\x9b|\xef\xbb\xbe|\xef\xbf\xb8\xef\xbf\xbc|\xef\xb7\x8f\xef\xb7\x92|~")
        << u"\u2027|\u202f|\u2065|\u206a|\u00a0|\u200c\u200d|\u061b|\ufefe|\ufff8\ufffc|\ufdcf\ufdd2|~"_s;
}

void TestProbeOutput::text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    ProbeOutput whole;
    whole.append(bytes);
    QCOMPARE(whole.text(), expected);

    // However the tool's writes cut the bytes, the text is the same: a character split between
    // two pieces stays whole, and white space at a seam is kept.
    for (qsizetype at = 0; at <= bytes.size(); ++at) {
        // Offsets run from 0 to the full size, so an empty first or last append must change
        // nothing.
        ProbeOutput twoPieces;
        twoPieces.append(QByteArrayView(bytes).first(at));
        twoPieces.append(QByteArrayView(bytes).sliced(at));
        QVERIFY2(twoPieces.text() == expected, qPrintable(u"split at " + QString::number(at)));
    }
    // Byte by byte, every multibyte sequence crosses a seam.
    ProbeOutput bytewise;
    for (char c : bytes)
        bytewise.append(QByteArrayView(&c, 1));
    QCOMPARE(bytewise.text(), expected);
}

void TestProbeOutput::stopsAtTheLimit()
{
    // Pieces of one byte less than a mebibyte of 'x'; each 'x' decodes to one character, so text
    // size equals the bytes kept.
    const QByteArray piece(1024 * 1024 - 1, 'x');
    ProbeOutput output;
    qsizetype offered = 0;
    // append returns false once the output is full; the refused piece is counted after the loop,
    // so offered totals every byte handed over.
    while (output.append(piece))
        offered += piece.size();
    offered += piece.size();

    // More was offered than Limit, so the cap had to act.
    QVERIFY(offered > ProbeOutput::Limit);
    QVERIFY(output.isFull());
    // The output keeps exactly Limit characters, neither stopping short at a piece boundary nor
    // passing it.
    QCOMPARE(output.text().size(), ProbeOutput::Limit);
    // Once full, every append is refused and adds nothing.
    QVERIFY(!output.append("more"));
    QCOMPARE(output.text().size(), ProbeOutput::Limit);
}

QTEST_APPLESS_MAIN(TestProbeOutput)
#include "tst_probeoutput.moc"
