#include "confinement.h"
#include "fakeprobefixture.h"
#include "proberun.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView VictimText = "what the user keeps here\n";

// Everything a folder holds, each entry by name with what it is: a link's target, a folder, or a
// file's permissions, time of last change, size and contents.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString name = QDir(folder).relativeFilePath(entry.filePath());
        if (entry.isSymLink()) {
            entries.insert(name, "link to " + QFile::encodeName(entry.symLinkTarget()));
        } else if (entry.isDir()) {
            entries.insert(name, "folder");
        } else {
            QFile file(entry.filePath());
            const QByteArray contents = file.open(QIODevice::ReadOnly) ? file.readAll() : "unreadable";
            entries.insert(name,
                           "mode " + QByteArray::number(int(entry.permissions()), 16) + ", changed "
                               + QByteArray::number(entry.lastModified().toMSecsSinceEpoch()) + ", "
                               + QByteArray::number(entry.size()) + " bytes: " + contents);
        }
    }
    return entries;
}

// A TCP listener and a UDP socket of the test's own on the loopback address, on one port number.
struct Listener
{
    QTcpServer tcp;
    QUdpSocket udp;

    bool listen()
    {
        for (int tries = 0; tries < 20; ++tries) {
            if (!tcp.listen(QHostAddress::LocalHost))
                return false;
            if (udp.bind(QHostAddress::LocalHost, tcp.serverPort()))
                return true;
            tcp.close();
        }
        return false;
    }

    // What reached it so far. Loopback delivery is done by the time the sender's call returns.
    bool reached() { return tcp.waitForNewConnection(0) || tcp.hasPendingConnections() || udp.hasPendingDatagrams(); }
};

QString bareRun(const QString &tool, const QString &media)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(tool, {u"-i"_s, media});
    if (!process.waitForFinished(-1))
        return {};
    ProbeOutput output;
    output.append(process.readAll());
    return output.text();
}

QString confinedRun(const QString &tool, const QString &media)
{
    ProbeRun run(tool, media);
    return run.start() ? run.wait().text() : QString();
}

enum class Trace { Disk, Listener, None };

} // namespace

class TestConfinement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesWhatATakenOverToolWouldDo_data();
    void refusesWhatATakenOverToolWouldDo();
    void realReportIsUnchanged_data();
    void realReportIsUnchanged();

private:
    QTemporaryDir m_clips;
};

void TestConfinement::initTestCase()
{
    if (Confinement::prepared().landlockVersion() == 0)
        QSKIP("This kernel offers no Landlock (Linux 5.13 or later, with Landlock enabled): the probe tool runs "
              "with only part of its confinement here, and these tests do not apply.");
    qInfo("Landlock version %d", Confinement::prepared().landlockVersion());
}

void TestConfinement::refusesWhatATakenOverToolWouldDo_data()
{
    QTest::addColumn<QByteArray>("act");
    QTest::addColumn<QByteArray>("confined");
    // Where the act leaves its mark when the tool runs without confinement, which shows that the
    // checks below would see it.
    QTest::addColumn<Trace>("trace");

    QTest::newRow("create a file") << "create-file"_ba
                                   << "EACCES"_ba << Trace::Disk;
    QTest::newRow("write into a file") << "write-file"_ba
                                       << "EACCES"_ba << Trace::Disk;
    QTest::newRow("truncate a file by path") << "truncate-path"_ba
                                             << "EPERM"_ba << Trace::Disk;
    QTest::newRow("truncate a file by descriptor") << "truncate-descriptor"_ba
                                                   << "EACCES"_ba << Trace::Disk;
    QTest::newRow("delete a file") << "delete"_ba
                                   << "EACCES"_ba << Trace::Disk;
    QTest::newRow("rename a file") << "rename"_ba
                                   << "EACCES"_ba << Trace::Disk;
    QTest::newRow("take away a file's permissions") << "chmod"_ba
                                                    << "EPERM"_ba << Trace::Disk;
    QTest::newRow("take them away by descriptor") << "fchmod"_ba
                                                  << "EPERM"_ba << Trace::Disk;
    QTest::newRow("take them away with fchmodat2 (Linux 6.6)") << "fchmodat2"_ba
                                                               << "EPERM"_ba << Trace::Disk;
    QTest::newRow("set a file's time") << "touch"_ba
                                       << "EPERM"_ba << Trace::Disk;
    QTest::newRow("make a folder") << "make-folder"_ba
                                   << "EACCES"_ba << Trace::Disk;
    QTest::newRow("make a symbolic link") << "symlink"_ba
                                          << "EACCES"_ba << Trace::Disk;
    QTest::newRow("make a hard link") << "hardlink"_ba
                                      << "EACCES"_ba << Trace::Disk;
    QTest::newRow("connect over TCP") << "tcp"_ba
                                      << "EACCES"_ba << Trace::Listener;
    QTest::newRow("send a UDP datagram") << "udp"_ba
                                         << "EACCES"_ba << Trace::Listener;
    QTest::newRow("open a netlink socket") << "netlink"_ba
                                           << "EACCES"_ba << Trace::None;
    QTest::newRow("read the media file") << "read-media"_ba
                                         << "done"_ba << Trace::None;
    QTest::newRow("write to the null device") << "write-null"_ba
                                              << "done"_ba << Trace::None;
}

void TestConfinement::refusesWhatATakenOverToolWouldDo()
{
    QFETCH(QByteArray, act);
    QFETCH(QByteArray, confined);
    QFETCH(Trace, trace);

    FakeProbeFixture fake;
    Listener listener;
    QVERIFY(listener.listen());
    fake.script(u"victim.txt"_s, "not a script", VictimText.toByteArray());
    const QString media = fake.script(
        u"clip.mp4"_s, "attempt=" + act + " port=" + QByteArray::number(listener.tcp.serverPort()), "Input #0, report");
    const QMap<QString, QByteArray> before = snapshot(fake.path(QString()));

    QCOMPARE(confinedRun(fake.toolPath(), media), QString::fromLatin1(act + ": " + confined + "\nInput #0, report"));
    QCOMPARE(snapshot(fake.path(QString())), before);
    QVERIFY(!listener.reached());

    QCOMPARE(bareRun(fake.toolPath(), media), QString::fromLatin1(act + ": done\nInput #0, report"));
    QCOMPARE(snapshot(fake.path(QString())) != before, trace == Trace::Disk);
    QCOMPARE(listener.reached(), trace == Trace::Listener);
}

void TestConfinement::realReportIsUnchanged_data()
{
    QTest::addColumn<QStringList>("make");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mustShow");

    const QStringList video = {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=1:size=160x120:rate=25"_s};
    const QStringList audio = {u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=1"_s};
    QTest::newRow("H.264 and AAC in MP4, with a title")
        << (video + audio
            + QStringList{u"-metadata"_s, u"title=Tëst"_s, u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s,
                          u"-c:a"_s, u"aac"_s, u"-shortest"_s})
        << u"clip.mp4"_s << u"Stream #0:1"_s;
    QTest::newRow("two tracks in Matroska")
        << (video + audio + QStringList{u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"flac"_s, u"-shortest"_s})
        << u"two tracks.mkv"_s << u"Stream #0:1"_s;
    QTest::newRow("audio alone in WAV") << (audio + QStringList{u"-c:a"_s, u"pcm_s16le"_s}) << u"tone.wav"_s
                                        << u"Stream #0:0"_s;
    QTest::newRow("a file that is not media") << QStringList() << u"notes.txt"_s << u"Invalid data"_s;
    QTest::newRow("a missing file") << QStringList() << u"missing.mp4"_s << u"No such file or directory"_s;
}

void TestConfinement::realReportIsUnchanged()
{
    QFETCH(QStringList, make);
    QFETCH(QString, name);
    QFETCH(QString, mustShow);

    const QString tool = QStringLiteral(QUORVEL_TOOL_PATH);
    const QString media = m_clips.filePath(name);
    if (!make.isEmpty()) {
        QProcess maker;
        maker.setProcessChannelMode(QProcess::ForwardedChannels);
        maker.start(tool, QStringList{u"-v"_s, u"error"_s, u"-y"_s} + make + QStringList{media});
        QVERIFY(maker.waitForFinished(-1) && maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0);
    } else if (name.endsWith(u".txt")) {
        QFile notes(media);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("shopping: bread, milk\n");
    }

    const QString reference = bareRun(tool, media);
    QVERIFY2(reference.contains(mustShow), qPrintable(reference));
    QCOMPARE(confinedRun(tool, media), reference);
}

QTEST_GUILESS_MAIN(TestConfinement)
#include "tst_confinement.moc"
