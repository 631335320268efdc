#pragma once

#include "toollocation.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BatchReports;
class BusyWindowGuard;
class FindBar;
class FramedPlacement;
class MediaOpenDialog;
class ProbeQueue;
class ReportChooser;
class ReportZoom;
class SaveReportDialog;
class StopButton;
class AboutDialog;
class QAction;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

// The main window: the menu, the report area, and the commands that probe files.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // toolPath is the probe tool to run; tests hand in one of their own.
    explicit MainWindow(const QString &toolPath = probeToolPath(), QWidget *parent = nullptr);
    ~MainWindow() override;

    // Probes one file and shows its report, returning at once; until probesFinished() the window
    // takes no input from the person but Esc and the Stop button, which stop the run, and shows
    // the busy cursor. Ignored while another run is in progress or once the window is closing.
    void probeFile(const QString &path);
    // Probes files named from outside the window (on the command line) in order, as Load File
    // does, then shows notes on the names that were not probed below the last report (or alone).
    void openFiles(const QStringList &paths, const QStringList &notes);

signals:
    // The last of the files asked for has been probed, or the rest were skipped.
    void probesFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createMenus();
    QAction *addCommand(QMenu *menu, const QString &caption, const QString &name, const std::function<void()> &command);
    bool handleDrag(QEvent *event);
    void open();
    void refresh();
    void saveReport();
    void about();
    void aboutQt();
    void probeFiles(const QStringList &paths, const QStringList &notes = {});
    void startRequest(const QStringList &paths);
    void requestFinished();
    void showShownReport();

    ProbeQueue *m_queue;
    BatchReports *m_reports;
    QTabWidget *m_tabs = nullptr;
    QWidget *m_mainPage = nullptr;
    QPlainTextEdit *m_report = nullptr;
    ReportChooser *m_chooser = nullptr;
    StopButton *m_stop = nullptr;
    FindBar *m_findBar = nullptr;
    ReportZoom *m_zoom = nullptr;
    QAction *m_refreshAction = nullptr;
    QAction *m_previousAction = nullptr;
    QAction *m_nextAction = nullptr;
    MediaOpenDialog *m_openDialog = nullptr;
    QAction *m_saveAction = nullptr;
    SaveReportDialog *m_saveDialog = nullptr;
    AboutDialog *m_aboutDialog = nullptr;
    QString m_confirmedNameFilter;
    // What the report area shows below the last report of the request.
    QStringList m_batchNotes;
    std::unique_ptr<BusyWindowGuard> m_busy;
    FramedPlacement *m_placement = nullptr;
    // Whether the drag now over the report area names a media file, decided as it entered.
    bool m_dragNamesMedia = false;
    bool m_placed = false;
    bool m_closing = false;
};
