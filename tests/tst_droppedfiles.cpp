/*
 * Tests droppedMediaFiles, which turns a drop's QMimeData and this machine's host name into the
 * list of local media file paths to probe. initTestCase creates the files and a folder once, in a
 * temporary folder. Each data row then gives URLs, text or both, with the paths expected back. The
 * test sets them on a fresh QMimeData and compares the result in order.
 */
#include "droppedfiles.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Passed as this machine's name; one row upper-cases it to show that host names match whatever
// their case.
const QString ThisHost = u"studio"_s;

} // namespace

class TestDroppedFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyLocalMediaFilesAreTaken_data();
    void onlyLocalMediaFilesAreTaken();

private:
    // Absolute path under the temporary folder, the form in which the rows expect taken paths.
    QString path(const QString &name) const { return m_folder.filePath(name); }
    // The same file as an address with a host: file://HOST/path.
    QUrl onHost(const QString &host, const QString &name) const
    {
        QUrl url = QUrl::fromLocalFile(path(name));
        url.setHost(host);
        return url;
    }

    // Made when the test object is built; QTemporaryDir removes the folder with its contents when
    // it goes.
    QTemporaryDir m_folder;
};

void TestDroppedFiles::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // Opening for writing creates each file empty; only names and kinds matter here, never
    // contents.
    for (const QString &name : {u"clip.mp4"_s, u"Fête à Tromsø.mkv"_s, u"notes.txt"_s, u"song.opus"_s}) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A folder with a media extension, which the rows expect to be refused.
    QVERIFY(QDir(m_folder.path()).mkdir(u"Holiday.mkv"_s));
}

void TestDroppedFiles::onlyLocalMediaFilesAreTaken_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("taken");

    const QString clip = path(u"clip.mp4"_s);
    QTest::newRow("a media file") << QList<QUrl>{QUrl::fromLocalFile(clip)} << QString() << QStringList{clip};
    const QString accented = path(u"Fête à Tromsø.mkv"_s);
    QTest::newRow("a name with spaces and accents")
        << QList<QUrl>{QUrl::fromEncoded(QUrl::fromLocalFile(accented).toEncoded())} << QString()
        << QStringList{accented};
    QTest::newRow("file://localhost/") << QList<QUrl>{onHost(u"localhost"_s, u"clip.mp4"_s)} << QString()
                                       << QStringList{clip};
    QTest::newRow("file://LOCALHOST/") << QList<QUrl>{onHost(u"LOCALHOST"_s, u"clip.mp4"_s)} << QString()
                                       << QStringList{clip};
    // The host name is compared regardless of case.
    QTest::newRow("this machine's name") << QList<QUrl>{onHost(ThisHost.toUpper(), u"clip.mp4"_s)} << QString()
                                         << QStringList{clip};
#ifdef Q_OS_WIN
    // A network share, which Windows opens as any file.
    QTest::newRow("another machine") << QList<QUrl>{QUrl(u"file://otherhost/share/clip.mp4"_s)} << QString()
                                     << QStringList{u"//otherhost/share/clip.mp4"_s};
#else
    // Qt would make it "//otherhost/share/clip.mp4", which here names a local file.
    QTest::newRow("another machine") << QList<QUrl>{QUrl(u"file://otherhost/share/clip.mp4"_s)} << QString()
                                     << QStringList{};
#endif
    QTest::newRow("https") << QList<QUrl>{QUrl(u"https://example.org/video.mp4"_s)} << QString() << QStringList{};
    QTest::newRow("sftp") << QList<QUrl>{QUrl(u"sftp://otherhost/home/me/clip.mp4"_s)} << QString() << QStringList{};
    // A path dragged as text out of a terminal.
    QTest::newRow("a path as text") << QList<QUrl>{} << clip << QStringList{};
    QTest::newRow("a folder with a media name")
        << QList<QUrl>{QUrl::fromLocalFile(path(u"Holiday.mkv"_s))} << QString() << QStringList{};
    QTest::newRow("a file that is not media")
        << QList<QUrl>{QUrl::fromLocalFile(path(u"notes.txt"_s))} << QString() << QStringList{};
    // The probe tool says what it makes of a name that has gone.
    const QString gone = path(u"gone.mp4"_s);
    // A media name that names nothing is still taken; only the tool's report tells that it is
    // missing.
    QTest::newRow("a media name that does not exist")
        << QList<QUrl>{QUrl::fromLocalFile(gone)} << QString() << QStringList{gone};
    const QString song = path(u"song.opus"_s);
    // The order of the URLs is kept among the files taken; the localhost clip comes last, as it
    // was dragged.
    QTest::newRow("media files among others, in order")
        << QList<QUrl>{QUrl::fromLocalFile(song), QUrl(u"https://example.org/a.mp4"_s),
                       QUrl::fromLocalFile(path(u"notes.txt"_s)), QUrl::fromLocalFile(path(u"Holiday.mkv"_s)),
                       onHost(u"localhost"_s, u"clip.mp4"_s)}
        << QString() << QStringList{song, clip};
}

void TestDroppedFiles::onlyLocalMediaFilesAreTaken()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QStringList, taken);

    QMimeData data;
    // The URL list is set only when the row has one, so a text-only row carries text alone.
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);

    QCOMPARE(droppedMediaFiles(data, ThisHost), taken);
}

// Runs without widgets: only QMimeData and file lookups are needed.
QTEST_GUILESS_MAIN(TestDroppedFiles)
#include "tst_droppedfiles.moc"
