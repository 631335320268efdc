/*
 * Checks filesNamedIn, which splits the text of a file dialog's name field into absolute paths
 * resolved against a given folder. Each row gives the field's text and the paths expected,
 * compared as an ordered list so that order and repeats matter. Windows rows differ from the
 * others in drive letters, separators and the home folder.
 */
#include "namedfiles.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_WIN
// The folder and its parent are absolute in each platform's own form, so relative names have a
// fixed base.
const QString Folder = u"C:/media/films"_s;
const QString Parent = u"C:/media"_s;
#else
const QString Folder = u"/media/films"_s;
const QString Parent = u"/media"_s;
#endif

} // namespace

class TestNamedFiles : public QObject
{
    Q_OBJECT

private slots:
    void namesInTheField_data();
    void namesInTheField();
};

void TestNamedFiles::namesInTheField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("nothing") << QString() << QStringList{};
    // Quotes around nothing name no file, and spaces alone name none either.
    QTest::newRow("only spaces and empty quotes") << u"  \"\"  "_s << QStringList{};
    // Text without any quote is one name, inner spaces included.
    QTest::newRow("one name with spaces, unquoted")
        << u"Our holiday 2019.mp4"_s << QStringList{Folder + u"/Our holiday 2019.mp4"};
    QTest::newRow("quoted names") << u"\"a.mp4\" \"b c.mkv\" \"d.opus\""_s
                                  << QStringList{Folder + u"/a.mp4", Folder + u"/b c.mkv", Folder + u"/d.opus"};
    QTest::newRow("quoted names without spaces between")
        << u"\"a.mp4\"\"b.mkv\""_s << QStringList{Folder + u"/a.mp4", Folder + u"/b.mkv"};
    // Once quotes appear, text outside them is split at spaces into names of its own, and runs of
    // spaces give no empty names.
    QTest::newRow("bare names between quoted ones")
        << u"\"a.mp4\"  b.mp4 \"c.mkv\""_s << QStringList{Folder + u"/a.mp4", Folder + u"/b.mp4", Folder + u"/c.mkv"};
    // A quote left open runs to the end of the text.
    QTest::newRow("a quote left open") << u"\"a.mp4\" \"b.mk"_s << QStringList{Folder + u"/a.mp4", Folder + u"/b.mk"};
    QTest::newRow("spaces inside quotes are the name's") << u"\" lead.mp4\""_s << QStringList{Folder + u"/ lead.mp4"};
    // Names are cleaned: ".." climbs from Folder to Parent, and the trailing space of an unquoted
    // name is dropped.
    QTest::newRow("relative to the folder") << u"../up.mp4 "_s << QStringList{Parent + u"/up.mp4"};
    QTest::newRow("the same name twice") << u"\"a.mp4\" \"a.mp4\""_s
                                         << QStringList{Folder + u"/a.mp4", Folder + u"/a.mp4"};
#ifdef Q_OS_WIN
    // An absolute name ignores the folder and comes back with '/' separators.
    QTest::newRow("an absolute name") << u"\"C:\\Clips\\a.mp4\""_s << QStringList{u"C:/Clips/a.mp4"_s};
    QTest::newRow("native separators") << u"sub\\a.mp4"_s << QStringList{Folder + u"/sub/a.mp4"};
#else
    QTest::newRow("an absolute name") << u"\"/srv/clips/a.mp4\""_s << QStringList{u"/srv/clips/a.mp4"_s};
    // A backslash is an ordinary letter of a name here.
    QTest::newRow("a backslash") << u"a\\b.mp4"_s << QStringList{Folder + u"/a\\b.mp4"};
    // "~" alone or before a separator means the home folder.
    QTest::newRow("the home folder") << u"\"~/a.mp4\" \"~\""_s
                                     << QStringList{QDir::homePath() + u"/a.mp4", QDir::homePath()};
    // A tilde elsewhere in a name, even at its start before a letter, is an ordinary character.
    QTest::newRow("a tilde elsewhere") << u"\"a~.mp4\" \"~b.mp4\""_s
                                       << QStringList{Folder + u"/a~.mp4", Folder + u"/~b.mp4"};
#endif
}

void TestNamedFiles::namesInTheField()
{
    QFETCH(QString, text);
    QFETCH(QStringList, files);

    QCOMPARE(filesNamedIn(text, QDir(Folder)), files);
}

// A core application is created, with no widgets.
QTEST_GUILESS_MAIN(TestNamedFiles)
#include "tst_namedfiles.moc"
