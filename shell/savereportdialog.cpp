/*
 * Sets up the Save Report As dialog. The constructor fixes its mode, filters and placement.
 * prepare chooses the folder and name before an opening. After acceptance, chosenFile gives the
 * path and rememberFolder stores its folder under the key that prepare reads back.
 */
#include "savereportdialog.h"

#include "framedplacement.h"
#include "quorvelsettings.h"
#include "windowplacement.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString FolderKey = u"SaveReport/folder"_s;
const QString ReportSuffix = u"txt"_s;

} // namespace

SaveReportDialog::SaveReportDialog(QWidget *parent)
    : QFileDialog(parent, tr("Save Report As"))
{
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptSave);
    setNameFilters({tr("Text files (*.txt)"), tr("All files (*)")});
    // A name typed without an extension still gives a text file.
    setDefaultSuffix(ReportSuffix);
    // As the Load File dialog: no larger than the screen's free area.
    m_placement = new FramedPlacement(this, [this](QMargins frame, const QRect &available) {
        return placedGeometry(sizeHint().grownBy(frame), frame, available, minimumSizeHint());
    });
}

void SaveReportDialog::prepare(const QString &mediaPath)
{
    const QFileInfo media(QDir::fromNativeSeparators(mediaPath));
    const QString folder = QuorvelSettings().value(FolderKey).toString();
    // A stored folder that no longer exists, or is no longer a folder, falls back to the media
    // file's own folder.
    setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : media.absolutePath());
    selectNameFilter(nameFilters().constFirst());
    // For /media/clip.mkv this proposes clip.mkv.txt.
    selectFile(media.fileName() + u'.' + ReportSuffix);
}

QString SaveReportDialog::chosenFile() const
{
    // value(0) gives an empty string where nothing was selected.
    return selectedFiles().value(0);
}

void SaveReportDialog::rememberFolder() const
{
    QuorvelSettings().setValue(FolderKey, QFileInfo(chosenFile()).absolutePath());
}

void SaveReportDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    m_placement->place();
}
