#include "mainwindow.h"
#include "probewait.h"
#include "shownreport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The probe tool as the build writes it, running the FFmpeg at StandInFfmpeg, which the tests put
// in place, take away or spoil. Both lie in the tool's own folder, which the confined tool may read.
const QString Tool = QStringLiteral(QUORVEL_STANDIN_TOOL);
const QString StandInFfmpeg = QStringLiteral(QUORVEL_STANDIN_FFMPEG);

void removeStandIn()
{
    QFile::remove(StandInFfmpeg);
    QDir().rmdir(StandInFfmpeg);
}

bool writeStandIn(const QByteArray &script, QFile::Permissions permissions)
{
    QFile file(StandInFfmpeg);
    return file.open(QIODevice::WriteOnly) && file.write(script) == script.size() && file.setPermissions(permissions);
}

} // namespace

class TestProbeTool : public QObject
{
    Q_OBJECT

private slots:
    void missingFfmpegIsNamedInPlainWords_data();
    void missingFfmpegIsNamedInPlainWords();
    void cleanup() { removeStandIn(); }
};

void TestProbeTool::missingFfmpegIsNamedInPlainWords_data()
{
    QTest::addColumn<QString>("ffmpeg");
    QTest::addColumn<QString>("report");

    const QString notInstalled = u"FFmpeg is not installed ("_s + StandInFfmpeg + u"): install the ffmpeg package"_s;
    QTest::newRow("missing") << u"missing"_s << notInstalled;
    QTest::newRow("not executable") << u"not executable"_s << notInstalled;
    QTest::newRow("a folder") << u"folder"_s << notInstalled;
    // Once FFmpeg is there, the tool runs it with the arguments it was given.
    QTest::newRow("in place") << u"in place"_s << u"ffmpeg -hide_banner -i %1"_s;
}

// Where the report would be, the window shows what to do, not the shell's words.
void TestProbeTool::missingFfmpegIsNamedInPlainWords()
{
    QFETCH(QString, ffmpeg);
    QFETCH(QString, report);
    removeStandIn();
    const QByteArray standIn = "#!/bin/sh\necho ffmpeg \"$@\"\n";
    if (ffmpeg == u"not executable")
        QVERIFY(writeStandIn(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    else if (ffmpeg == u"folder")
        QVERIFY(QDir().mkdir(StandInFfmpeg));
    else if (ffmpeg == u"in place")
        QVERIFY(writeStandIn(
            standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QString media = QDir::temp().filePath(u"clip.mp4"_s);
    MainWindow window(Tool);

    QVERIFY(probed(window, media));

    QCOMPARE(window.findChild<QPlainTextEdit *>(u"report"_s)->toPlainText(),
             shownReport(media, report.contains(u"%1"_s) ? report.arg(media) : report));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestProbeTool test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_probetool.moc"
