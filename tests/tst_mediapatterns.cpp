/*
 * Checks the media pattern helpers: the upper-case audio and video extension lists, the
 * four-choice open filter built from them, the conversion of a bar-separated filter into Qt name
 * filters, and the test of whether a file name carries a media extension. The open filter is read
 * back through nameFiltersFromFilter, so that conversion and mediaOpenFilter must agree on the
 * "description (patterns)" shape.
 */
#include "mediapatterns.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMediaPatterns : public QObject
{
    Q_OBJECT

private slots:
    void openFilter();
    void nameFilters_data();
    void nameFilters();
    void mediaFileName_data();
    void mediaFileName();
};

void TestMediaPatterns::openFilter()
{
    // The common formats come first, in their order; the others follow them.
    QVERIFY(AudioExtensionList.startsWith(QLatin1StringView(
        "*.WAV;*.WAVE;*.MP3;*.WMA;*.AAC;*.AC3;*.FLAC;*.ALAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;"
        "*.RA;*.WV;*.TTA;*.DTS;*.G726;*.GSM;*.AIF;*.AIFF;*.AIFC;*.AU;*.SND;*.PCM;*.DSP;*.COOK;*.DCA;*.IMC;*.TTA;*.")));
    QVERIFY(VideoExtensionList.startsWith(QLatin1StringView(
        "*.AVI;*.MPG;*.MPEG;*.WMV;*.MP4;*.M4V;*.3GP;*.RMVB;*.RM;*.FLV;*.SWF;*.MKV;*.H264;*.WEBM;*.MOV;*.VOB;*.IFO;"
        "*.YUV;*.AVM;*.ASF;*.AVS;*.DAT;*.OGM;*.TS;*.TP;*.NSV;*.AMV;*.ASV;*.FFV;*.MTS;*.")));
    // Each list must already be upper case, since upper-casing it may change nothing.
    for (const QLatin1StringView list : {AudioExtensionList, VideoExtensionList})
        QCOMPARE(list.toString().toUpper(), list.toString());

    const QStringList choices = nameFiltersFromFilter(mediaOpenFilter());
    QCOMPARE(choices.size(), 4);
    // Each list ends in ';', and the last choice's list is the single pattern "*", which is why
    // the captured patterns get a final ';' before they are compared.
    const QStringList lists = {AudioExtensionList + VideoExtensionList, AudioExtensionList, VideoExtensionList,
                               u"*;"_s};
    const QStringList descriptions = {u"All Audio and Video Files"_s, u"Audio Files"_s, u"Video Files"_s,
                                      u"All Files"_s};
    // A choice is its description, one space, then its space-separated patterns in parentheses; a
    // description or pattern list that holds parentheses of its own would fail to match.
    static const QRegularExpression choiceShape(uR"(^(.+) \(([^()]+)\)$)"_s);
    for (int i = 0; i < 4; ++i) {
        const QRegularExpressionMatch match = choiceShape.match(choices[i]);
        QVERIFY2(match.hasMatch(), qPrintable(choices[i]));
        QCOMPARE(match.captured(1), descriptions[i]);
        // Every pattern of the list, in order, duplicates included.
        QCOMPARE(match.captured(2).split(u' ').join(u';') + u';', lists[i]);
    }
}

void TestMediaPatterns::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");

    // A filter alternates descriptions and pattern lists, split at '|'; patterns are split at ';',
    // and a trailing ';' or '|' adds no empty entry.
    QTest::newRow("two pairs") << u"Pictures|*.PNG;*.JPG;|Text|*.TXT;|"_s
                               << QStringList{u"Pictures (*.PNG *.JPG)"_s, u"Text (*.TXT)"_s};
    QTest::newRow("no final bar") << u"Text|*.TXT"_s << QStringList{u"Text (*.TXT)"_s};
    // A description with no patterns after it yields no choice at all.
    QTest::newRow("description without patterns") << u"Text|"_s << QStringList{};
    QTest::newRow("empty") << QString() << QStringList{};
}

void TestMediaPatterns::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    QCOMPARE(nameFiltersFromFilter(filter), nameFilters);
}

void TestMediaPatterns::mediaFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isMedia");

    QTest::newRow("video") << u"/home/me/clip.mp4"_s << true;
    QTest::newRow("audio") << u"/home/me/song.flac"_s << true;
    QTest::newRow("mixed case") << u"/home/me/Clip.Mp4"_s << true;
    QTest::newRow("text") << u"/home/me/notes.txt"_s << false;
    // As the expectations show, an extension that is only the start of a listed pattern, or
    // nothing after a final full stop, still counts as media.
    QTest::newRow("part of a pattern") << u"/home/me/archive.tar.m"_s << true;
    QTest::newRow("ends in a full stop") << u"/home/me/clip."_s << true;
    QTest::newRow("no extension") << u"/home/me/README"_s << false;
    QTest::newRow("dotted folder, file without extension") << u"/home/me/v1.2/clip"_s << false;
    // The extension is taken after the last full stop of the last path part, so a dot in a folder
    // name never counts.
    QTest::newRow("backslash ends the extension") << u"C:\\films.avi\\clip"_s << false;
    QTest::newRow("colon ends the extension") << u"films.avi:clip"_s << false;
    QTest::newRow("only a to z raised") << u"/home/me/film.av\u0131"_s << false;
    QTest::newRow("empty") << QString() << false;
    // A long path with folders of 290 letters still matches, so name length sets no limit here.
    QTest::newRow("300 characters") << QString(u'/' + QString(290, u'a') + u"/x.mkv") << true;
    QTest::newRow("non-ASCII name") << u"/home/me/T\u00ebst \u05e9\u05dc\u05d5\u05dd.webm"_s << true;
    // Formats FFmpeg reads beyond the common ones.
    for (const char *extension : {"opus", "oga", "m4b", "caf", "weba", "m2ts", "ogv", "mxf", "3g2", "f4v"})
        QTest::addRow("newer format .%s", extension) << u"/home/me/file."_s + QLatin1StringView(extension) << true;
}

void TestMediaPatterns::mediaFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, isMedia);
    QCOMPARE(isMediaFileName(name), isMedia);
}

// No application object is created; the helpers are tested as plain functions.
QTEST_APPLESS_MAIN(TestMediaPatterns)
#include "tst_mediapatterns.moc"
