#pragma once

#include <QFileDialog>
#include <QStringList>

class FramedPlacement;
class QAbstractItemView;
class QLineEdit;

// The Load File dialog: Qt's own file dialog, so that it behaves the same everywhere, choosing
// several files at once. A typed name is taken as it stands, whether or not such a file exists:
// the probe tool says what it makes of it. It opens in the folder of the last file chosen, also
// after a new start, and no larger than the free area of the screen that holds its parent.
class MediaOpenDialog : public QFileDialog
{
    Q_OBJECT

public:
    explicit MediaOpenDialog(QWidget *parent = nullptr);

    // Makes the next opening start with an empty name field, nothing selected, the given filter
    // choice, and the folder of the last file chosen.
    void prepare(const QStringList &nameFilters, const QString &selectedNameFilter);

    // The chosen filter as it was given to prepare().
    QString chosenNameFilter() const;

    // The files chosen when the dialog was accepted: those selected in the list that the name
    // field does not name, then every name in the field.
    const QStringList &chosenFiles() const { return m_chosenFiles; }

public slots:
    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStringList filesOfTheChoice() const;
    QLineEdit *nameField() const;
    QAbstractItemView *list() const;

    FramedPlacement *m_placement = nullptr;
    QStringList m_chosenFiles;
};
