#pragma once

#include <QFileDialog>
#include <QString>

class FramedPlacement;

// The Save Report As dialog: Qt's own file dialog, as Load File's, which asks before it replaces a
// file. It proposes the media file's name followed by ".txt", in the folder a report was last
// saved in (also after a new start), else in the media file's own folder.
class SaveReportDialog : public QFileDialog
{
    Q_OBJECT

public:
    explicit SaveReportDialog(QWidget *parent = nullptr);

    // Makes the next opening propose the report file of the media file mediaPath.
    void prepare(const QString &mediaPath);
    // The file chosen when the dialog was accepted.
    QString chosenFile() const;
    // Makes later openings start in the chosen file's folder.
    void rememberFolder() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    FramedPlacement *m_placement = nullptr;
};
