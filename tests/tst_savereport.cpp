#include "fakeprobefixture.h"
#include "mainwindow.h"
#include "probewait.h"
#include "shownreport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A report with letters beyond ASCII, a tab and a no-break space, which a report must keep.
const QByteArray Report = "Input #0, matroska,webm, from 'clip.mkv':\n"
                          "  Metadata:\n    title           : T\xc3\xabst\xc2\xa0\xe2\x80\x94\tclip\n"
                          "  Duration: 00:00:02.00, start: 0.000000, bitrate: 120 kb/s\n"
                          "At least one output file must be specified\n";
const QString ReportCut = u" matroska,webm, from 'clip.mkv':\n"
                          "  Metadata:\n    title           : T\u00ebst\u00a0\u2014\tclip\n"
                          "  Duration: 00:00:02.00, start: 0.000000, bitrate: 120 kb/s\n"_s;

QAction *saveAction(const MainWindow &window)
{
    return window.findChild<QAction *>(u"saveReportAction"_s);
}

QLineEdit *nameField(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
}

// Runs handle on the newest modal window of type T as soon as one is open, for as long as context lives.
template <typename T> void onModal(const QObject *context, const std::function<void(T *)> &handle)
{
    QTimer::singleShot(10, context, [context, handle] {
        if (auto *modal = qobject_cast<T *>(QApplication::activeModalWidget()))
            handle(modal);
        else
            onModal<T>(context, handle);
    });
}

// What the save dialog proposed, and the text of the error box that followed, if any.
struct SaveOutcome
{
    QString folder;
    QString name;
    QString error;
};

// Answers the boxes the window opens: a question whether to replace a file with yes, an error by
// noting its text and closing it.
void answerBoxes(const QObject *context, QString &error)
{
    onModal<QMessageBox>(context, [context, &error](QMessageBox *box) {
        if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
            yes->click();
            answerBoxes(context, error);
            return;
        }
        error = box->text();
        box->close();
    });
}

// Saves the report as a person would, with Ctrl+S, choosing target in the dialog. The dialog and
// the boxes after it are modal: they have come and gone when the key press returns.
SaveOutcome saveWithKeys(MainWindow &window, const QString &target)
{
    SaveOutcome outcome;
    const QObject save;
    onModal<QFileDialog>(&save, [&](QFileDialog *dialog) {
        outcome.folder = dialog->directory().absolutePath();
        outcome.name = nameField(dialog)->text();
        nameField(dialog)->setText(target);
        answerBoxes(&save, outcome.error);
        static_cast<QDialog *>(dialog)->accept();
    });
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    return outcome;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

} // namespace

class TestSaveReport : public QObject
{
    Q_OBJECT

private slots:
    void savesTheShownReportWhole();
    void failedSaveLeavesNothingBehind_data();
    void failedSaveLeavesNothingBehind();
};

// The file holds the report as shown, byte for byte; the dialog proposes the media file's name
// and, once a report has been saved, the folder it was saved in.
void TestSaveReport::savesTheShownReportWhole()
{
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(!saveAction(window)->isEnabled());
    QCOMPARE(saveAction(window)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    const QString clip = fake.script(u"T\u00ebst clip.mkv"_s, QByteArray(), Report);
    QVERIFY(probed(window, clip));
    QVERIFY(saveAction(window)->isEnabled());
    const QByteArray expected = shownReport(clip, ReportCut).toUtf8();

    const QTemporaryDir reports;
    const QString first = reports.filePath(u"first.txt"_s);
    SaveOutcome saved = saveWithKeys(window, first);
    QCOMPARE(saved.folder, QFileInfo(clip).absolutePath());
    QCOMPARE(saved.name, u"T\u00ebst clip.mkv.txt"_s);
    QCOMPARE(saved.error, QString());
    QCOMPARE(contents(first), expected);

    // Over a longer file, which the report replaces whole; the dialog opens where the last report went.
    const QString other = fake.script(u"other.mp4"_s, QByteArray(), Report);
    QVERIFY(probed(window, other));
    const QString longer = reports.filePath(u"longer.txt"_s);
    QFile existing(longer);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write(QByteArray(expected.size() * 2, 'x'));
    existing.close();
    saved = saveWithKeys(window, longer);
    QCOMPARE(saved.folder, QFileInfo(first).absolutePath());
    QCOMPARE(saved.name, u"other.mp4.txt"_s);
    QCOMPARE(saved.error, QString());
    QCOMPARE(contents(longer), shownReport(other, ReportCut).toUtf8());
    QCOMPARE(entries(reports.path()), (QStringList{u"first.txt"_s, u"longer.txt"_s}));

    // With no report shown there is nothing to save.
    window.openFiles({}, {u"[Not probed: a folder.]"_s});
    QVERIFY(!saveAction(window)->isEnabled());
}

void TestSaveReport::failedSaveLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("where");

    QTest::newRow("a folder without write permission") << u"read-only"_s;
    // Where the tests run as root, who writes in any folder, these still fail.
#ifdef Q_OS_LINUX
    QTest::newRow("a folder of the kernel's") << u"/proc"_s;
#endif
    QTest::newRow("a file in place of the folder") << u"file"_s;
}

// The error box names the file and the reason; the folder holds what it held before.
void TestSaveReport::failedSaveLeavesNothingBehind()
{
    QFETCH(QString, where);
    FakeProbeFixture fake;
    MainWindow window(fake.toolPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString clip = fake.script(u"clip.mp4"_s, QByteArray(), Report);
    QVERIFY(probed(window, clip));

    QTemporaryDir reports;
    QString folder = reports.path();
    const QString kept = reports.filePath(u"report.txt"_s);
    QFile existing(kept);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("the report saved before\n");
    existing.close();
    if (where == u"read-only") {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        QFile probe(reports.filePath(u"written anyway"_s));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("This user writes in a folder without write permission: root does, and on Windows anyone");
        }
    } else if (where == u"/proc") {
        folder = where;
    } else {
        folder = kept;
    }
    const QStringList before = entries(reports.path());
    const QString target = QDir(folder).filePath(u"report.txt"_s);
    const bool targetExisted = QFileInfo::exists(target);

    const SaveOutcome saved = saveWithKeys(window, target);
    QFile::setPermissions(reports.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY2(saved.error.startsWith(u"The report could not be saved as "_s + QDir::toNativeSeparators(target) + u":\n"),
             qPrintable(saved.error));
    QVERIFY2(saved.error.size() > saved.error.indexOf(u'\n') + 1, "no reason given");
    QCOMPARE(entries(reports.path()), before);
    QCOMPARE(contents(kept), "the report saved before\n");
    QCOMPARE(QFileInfo::exists(target), targetExisted);
    qInfo("%s", qPrintable(saved.error));
    // The report can be saved elsewhere.
    QVERIFY(saveAction(window)->isEnabled());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    TestSaveReport test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_savereport.moc"
