#include "mediaopendialog.h"

#include "framedplacement.h"
#include "namedfiles.h"
#include "quorvelsettings.h"
#include "windowplacement.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString FolderKey = u"LoadFile/folder"_s;

} // namespace

MediaOpenDialog::MediaOpenDialog(QWidget *parent)
    : QFileDialog(parent, tr("Open"))
{
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's usual size, measured with the frame, but no larger than the screen's free area and never
    // smaller than the dialog can be laid out: on 800 × 600 at 200 % the name field and the buttons
    // stay on the screen.
    m_placement = new FramedPlacement(this, [this](QMargins frame, const QRect &available) {
        return placedGeometry(sizeHint().grownBy(frame), frame, available, minimumSizeHint());
    });
}

void MediaOpenDialog::prepare(const QStringList &nameFilters, const QString &selectedNameFilter)
{
    setNameFilters(nameFilters);
    if (!selectedNameFilter.isEmpty())
        selectNameFilter(selectedNameFilter);
    const QString folder = QuorvelSettings().value(FolderKey).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        setDirectory(folder);
    // selectFile() ignores an empty name, so the name field is cleared directly; what the list
    // still had selected from the last time would otherwise be chosen again.
    if (QLineEdit *field = nameField())
        field->clear();
    if (QAbstractItemView *view = list())
        view->clearSelection();
    m_chosenFiles.clear();
}

QString MediaOpenDialog::chosenNameFilter() const
{
    // With the details hidden, Qt names the chosen filter by its description alone, while it
    // selects one only by its full text.
    const QString chosen = selectedNameFilter();
    const QStringList filters = nameFilters();
    const auto found = std::find_if(filters.begin(), filters.end(), [&chosen](const QString &filter) {
        return filter == chosen || filter.startsWith(chosen + u" (");
    });
    return found != filters.end() ? *found : QString();
}

// Qt's own choice takes the names in the field only when nothing is selected in the list, and the
// list's selection follows the field's text by toggling names, which loses one when the same names
// are pasted again. The field's names are therefore read here, whatever the list holds.
QStringList MediaOpenDialog::filesOfTheChoice() const
{
    const QLineEdit *field = nameField();
    const QAbstractItemView *view = list();
    // A dialog whose parts are not where this one looks takes Qt's own choice.
    if (!field || !view || !view->selectionModel())
        return selectedFiles();
    const QStringList named = filesNamedIn(field->text(), directory());
    QStringList files;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    for (const QModelIndex &row : rows) {
        const QString file = QDir::cleanPath(row.data(QFileSystemModel::FilePathRole).toString());
        if (!named.contains(file))
            files.append(file);
    }
    return files + named;
}

void MediaOpenDialog::accept()
{
    const QStringList files = filesOfTheChoice();
    if (files.isEmpty())
        return;
    // A folder among the names is opened in the dialog, as Qt does; everything else goes to the
    // probe, also names of files that do not exist, which Qt would refuse.
    const auto folder =
        std::find_if(files.begin(), files.end(), [](const QString &file) { return QFileInfo(file).isDir(); });
    if (folder != files.end()) {
        setDirectory(*folder);
        if (QLineEdit *field = nameField())
            field->clear();
        return;
    }
    m_chosenFiles = files;
    QuorvelSettings().setValue(FolderKey, QFileInfo(files.constLast()).absolutePath());
    QDialog::accept(); // NOLINT(bugprone-parent-virtual-call): QFileDialog::accept() refuses missing names
}

void MediaOpenDialog::done(int result)
{
    QFileDialog::done(result);
    // The name field's completion box is a window of its own. A Return typed while it shows closes
    // the dialog but leaves the box on the screen, over the window below, where it takes the next
    // key or click.
    const QLineEdit *field = nameField();
    if (QCompleter *completer = field ? field->completer() : nullptr)
        completer->popup()->hide();
}

// Qt's file dialog builds these parts in its constructor and keeps them for its whole life, under
// names of its own that another version of Qt may change: each may be missing.
QLineEdit *MediaOpenDialog::nameField() const
{
    return findChild<QLineEdit *>(u"fileNameEdit"_s);
}

QAbstractItemView *MediaOpenDialog::list() const
{
    return findChild<QAbstractItemView *>(u"listView"_s);
}

void MediaOpenDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    m_placement->place();
}
