#include "mediaopendialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QStringList Clips{u"a.mp4"_s, u"b.mp4"_s, u"c.mkv"_s, u"d.opus"_s};

QLineEdit *nameField(const QFileDialog &dialog)
{
    return dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
}

QAbstractItemView *list(const QFileDialog &dialog)
{
    return dialog.findChild<QAbstractItemView *>(u"listView"_s);
}

QFileSystemModel *files(const QFileDialog &dialog)
{
    return dialog.findChild<QFileSystemModel *>();
}

} // namespace

class TestMediaOpenDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void quotedNamesArePastedAgain();
    void typedNameBesideSelectedOnes();
    void typedFolderIsOpened();
    void opensInTheLastFilesFolder();
    void partsUnderOtherNames();

private:
    QString path(const QString &name) const { return m_folder->filePath(name); }
    QStringList paths(const QStringList &names) const;
    // Opens the dialog, which shows m_folder with its files listed, the name field focused.
    void open(MediaOpenDialog &dialog);

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestMediaOpenDialog::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    for (const QString &name : Clips) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

QStringList TestMediaOpenDialog::paths(const QStringList &names) const
{
    QStringList result;
    for (const QString &name : names)
        result.append(path(name));
    return result;
}

void TestMediaOpenDialog::open(MediaOpenDialog &dialog)
{
    dialog.prepare({u"All Files (*)"_s}, QString());
    // Qt keeps the view a person chose last in its own settings; the list is what is tested here.
    dialog.setViewMode(QFileDialog::List);
    dialog.setDirectory(m_folder->path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Names are selected in the list only once the folder has been read.
    const QFileSystemModel *model = files(dialog);
    const qsizetype entries = QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(model->index(m_folder->path())), entries, 30000);
    nameField(dialog)->setFocus();
}

// Qt's own choice lost the first name when the same names were pasted a second time.
void TestMediaOpenDialog::quotedNamesArePastedAgain()
{
    MediaOpenDialog dialog;
    QStringList quoted;
    for (const QString &clip : paths(Clips))
        quoted.append(u'"' + clip + u'"');
    QGuiApplication::clipboard()->setText(quoted.join(u' '));

    for (int time = 1; time <= 3; ++time) {
        open(dialog);
        QTest::keyClick(nameField(dialog), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(nameField(dialog), Qt::Key_Return);

        QVERIFY2(!dialog.isVisible(), qPrintable(u"time "_s + QString::number(time)));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenFiles(), paths(Clips));
    }
}

// Qt dropped typed names without a word as soon as anything was selected in the list.
void TestMediaOpenDialog::typedNameBesideSelectedOnes()
{
    MediaOpenDialog dialog;
    open(dialog);
    // Clicked in the list, the second with Ctrl: the field shows both names.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (const QString &name : {u"b.mp4"_s, u"c.mkv"_s}) {
        const QRect item = list(dialog)->visualRect(files(dialog)->index(path(name)));
        QTest::mouseClick(list(dialog)->viewport(), Qt::LeftButton, modifiers, item.center());
        modifiers = Qt::ControlModifier;
    }
    QCOMPARE(nameField(dialog)->text(), u"\"b.mp4\" \"c.mkv\""_s);
    nameField(dialog)->setFocus();
    nameField(dialog)->end(false);
    QTest::keyClicks(nameField(dialog), u" \"new.mp4\""_s);
    QTest::keyClick(nameField(dialog), Qt::Key_Return);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosenFiles(), paths({u"b.mp4"_s, u"c.mkv"_s, u"new.mp4"_s}));
}

void TestMediaOpenDialog::typedFolderIsOpened()
{
    QVERIFY(QDir(m_folder->path()).mkdir(u"Holiday.mkv"_s));
    MediaOpenDialog dialog;
    open(dialog);
    QTest::keyClicks(nameField(dialog), u"Holiday.mkv"_s);
    QTest::keyClick(nameField(dialog), Qt::Key_Return);

    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.directory().absolutePath(), path(u"Holiday.mkv"_s));
    QCOMPARE(nameField(dialog)->text(), QString());
    dialog.reject();
}

void TestMediaOpenDialog::opensInTheLastFilesFolder()
{
    QVERIFY(QDir(m_folder->path()).mkdir(u"elsewhere"_s));
    const QString elsewhere = path(u"elsewhere"_s);
    {
        MediaOpenDialog dialog;
        open(dialog);
        // The file's folder counts, not the one the dialog showed.
        QTest::keyClicks(nameField(dialog), u"elsewhere/gone.mp4"_s);
        QTest::keyClick(nameField(dialog), Qt::Key_Return);
        QCOMPARE(dialog.chosenFiles(), QStringList{elsewhere + u"/gone.mp4"});
    }

    {
        MediaOpenDialog next;
        next.prepare({u"All Files (*)"_s}, QString());
        QCOMPARE(next.directory().absolutePath(), elsewhere);
    }

    // A folder that has gone since is not looked for. (Windows deletes a folder only once no
    // dialog watches it any more.)
    QVERIFY(QDir(elsewhere).removeRecursively());
    MediaOpenDialog later;
    later.setDirectory(m_folder->path());
    later.prepare({u"All Files (*)"_s}, QString());
    QCOMPARE(later.directory().absolutePath(), m_folder->path());
}

// A Qt that names the dialog's parts otherwise: the dialog opens, takes Qt's own choice of a typed
// name and closes.
void TestMediaOpenDialog::partsUnderOtherNames()
{
    MediaOpenDialog dialog;
    QLineEdit *field = nameField(dialog);
    field->setObjectName(u"renamedNameField"_s);
    list(dialog)->setObjectName(u"renamedList"_s);
    dialog.prepare({u"All Files (*)"_s}, QString());
    dialog.setDirectory(m_folder->path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    field->setText(u"b.mp4"_s);

    dialog.accept();

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosenFiles(), paths({u"b.mp4"_s}));
}

QTEST_MAIN(TestMediaOpenDialog)
#include "tst_mediaopendialog.moc"
