#include "mainwindow.h"

#include "aboutdialog.h"
#include "accesskeys.h"
#include "batchreports.h"
#include "busywindowguard.h"
#include "commanderrors.h"
#include "droppedfiles.h"
#include "findbar.h"
#include "framedplacement.h"
#include "mediaopendialog.h"
#include "mediapatterns.h"
#include "menutitleaccessible.h"
#include "probequeue.h"
#include "quorvelsettings.h"
#include "reportchooser.h"
#include "reportlayout.h"
#include "reportview.h"
#include "reporttext.h"
#include "reportwrap.h"
#include "reportzoom.h"
#include "savereportdialog.h"
#include "stopbutton.h"
#include "wholefile.h"
#include "windowplacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QSize OuterSize(636, 554);
const QString FixedWidthFontKey = u"Report/fixedWidthFont"_s;
constexpr int FontPointSize = 8;

// The text as the report area shows it, line by line. Unlike toPlainText(), this keeps no-break
// spaces, which FFmpeg copies from tags as they are.
QString shownText(const QPlainTextEdit &area)
{
    QString text = area.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

} // namespace

MainWindow::MainWindow(const QString &toolPath, QWidget *parent)
    : QMainWindow(parent)
    , m_queue(new ProbeQueue(toolPath, this))
    , m_reports(new BatchReports(BatchReports::DefaultBoundBytes, this))
{
    setWindowTitle(tr("Quorvel %1").arg(QLatin1StringView(QUORVEL_VERSION)));
    setFont(QFont(u"Verdana"_s, FontPointSize));
    resize(OuterSize);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"mainTabs"_s);
    m_mainPage = new QWidget;
    m_mainPage->setObjectName(u"mainPage"_s);
    m_tabs->addTab(m_mainPage, tr("Main"));
    m_tabs->setAccessibleName(tr("Pages"));
    m_mainPage->setAccessibleName(tr("Main page"));

    m_report = new ReportView(m_mainPage);
    m_report->setObjectName(u"report"_s);
    m_report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_report->setAccessibleName(tr("Report"));
    m_report->setAccessibleDescription(tr("The report of the file chosen in the batch, at first the last one"));
    // Tab leaves the report area, as in any form; a tab typed after Ctrl+A would replace the report.
    m_report->setTabChangesFocus(true);
    m_chooser = new ReportChooser(m_reports, m_mainPage);
    m_chooser->setObjectName(u"reportChooser"_s);
    m_stop = new StopButton(m_report, [this] { m_queue->stop(); });
    m_stop->setObjectName(u"stopButton"_s);
    QWidget::setTabOrder(m_chooser, m_report);
    QWidget::setTabOrder(m_report, m_stop);
    auto *layout = new QVBoxLayout(m_mainPage);
    layout->setContentsMargins(QMargins());
    layout->addWidget(m_chooser);
    layout->addWidget(m_report);
    m_findBar = new FindBar(m_report, m_mainPage);
    layout->addWidget(m_findBar);
    setCentralWidget(m_tabs);

    m_zoom = new ReportZoom(m_report, this);
    createMenus();
    // Qt delivers drags to the report area's viewport; only the report area takes dropped files.
    m_report->viewport()->installEventFilter(this);
    m_aboutDialog = new AboutDialog(this);
    connect(m_reports, &BatchReports::shownChanged, this, &MainWindow::showShownReport);
    connect(m_reports, &BatchReports::shownExtended, this, [this](const QString &added) {
        QTextCursor end(m_report->document());
        end.movePosition(QTextCursor::End);
        end.insertText(added);
    });
    connect(m_queue, &ProbeQueue::runStarted, m_reports,
            [this](const QString &, qsizetype number, qsizetype total) { m_reports->runStarted(number, total); });
    connect(m_queue, &ProbeQueue::reportReady, this, [this](const QString &path, const ProbeRun::Result &result) {
        bool shown = false;
        runReportingErrors(this, [&] {
            const RunReport report = runReport(path, m_queue->toolPath(), result);
            if (report.state == ReportState::NotStarted) {
                const QByteArray line = report.terminalLine.toLocal8Bit();
                std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
            }
            m_reports->runFinished(report);
            shown = true;
        });
        // After a report that could not be shown, the files after it are skipped.
        if (!shown)
            m_queue->stop();
    });
    connect(m_queue, &ProbeQueue::finished, this, &MainWindow::requestFinished);
    // The size is the window's outer size, its frame included, and it opens centred on the
    // screen, never larger than it. Without a window manager there is no frame.
    m_placement = new FramedPlacement(
        this, [](QMargins frame, const QRect &available) { return placedGeometry(OuterSize, frame, available); });
    // The report is what the keys are for: Ctrl+A, Ctrl+C copies it at once.
    m_report->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::createMenus()
{
    const QStringList menuTitles = withAccessKeys({tr(" File "), tr(" Edit "), tr(" View "), tr(" Help ")});
    const QStringList fileItems = withAccessKeys({tr("Load File"), tr("Refresh"), tr("Save Report As…"), tr("Exit")});
    const QStringList helpItems = withAccessKeys({tr("About"), tr("About Qt")});

    // The captions keep their spaces; a screen reader gets plain names.
    installMenuTitleNames();
    menuBar()->setAccessibleName(tr("Menu bar"));
    QMenu *fileMenu = menuBar()->addMenu(menuTitles[0]);
    fileMenu->setAccessibleName(tr("File"));
    addCommand(fileMenu, fileItems[0], u"loadFileAction"_s, [this] { open(); })->setShortcut(QKeySequence::Open);
    m_refreshAction = addCommand(fileMenu, fileItems[1], u"refreshAction"_s, [this] { refresh(); });
    m_refreshAction->setShortcut(Qt::Key_F5);
    // Until a file has been chosen there is nothing to probe again.
    m_refreshAction->setEnabled(false);
    m_saveAction = addCommand(fileMenu, fileItems[2], u"saveReportAction"_s, [this] { saveReport(); });
    m_saveAction->setShortcut(QKeySequence::Save);
    // Until a report is shown there is nothing to save.
    m_saveAction->setEnabled(false);
    fileMenu->addSeparator();
    // Qt gives Quit no key on Windows, where Ctrl+Q is as common as on Linux.
    addCommand(fileMenu, fileItems[3], u"exitAction"_s, [this] { close(); })->setShortcut(Qt::CTRL | Qt::Key_Q);

    QMenu *editMenu = menuBar()->addMenu(menuTitles[1]);
    editMenu->setAccessibleName(tr("Edit"));
    const QStringList editItems = withAccessKeys({tr("Find"), tr("Next Match"), tr("Previous Match")});
    const auto addFindCommand = [this, editMenu](const QString &caption, const QString &name, const QKeySequence &keys,
                                                 void (FindBar::*command)()) {
        QAction *action = editMenu->addAction(caption, m_findBar, command);
        action->setObjectName(name);
        action->setShortcut(keys);
    };
    addFindCommand(editItems[0], u"findAction"_s, QKeySequence::Find, &FindBar::open);
    addFindCommand(editItems[1], u"findNextAction"_s, Qt::Key_F3, &FindBar::findNext);
    addFindCommand(editItems[2], u"findPreviousAction"_s, Qt::SHIFT | Qt::Key_F3, &FindBar::findPrevious);

    QMenu *viewMenu = menuBar()->addMenu(menuTitles[2]);
    viewMenu->setAccessibleName(tr("View"));
    const QStringList viewItems = withAccessKeys({tr("Fixed-Width Font"), tr("Previous Report"), tr("Next Report")});
    QAction *fixedWidth = viewMenu->addAction(viewItems[0]);
    fixedWidth->setObjectName(u"fixedWidthFontAction"_s);
    fixedWidth->setCheckable(true);
    fixedWidth->setChecked(QuorvelSettings().value(FixedWidthFontKey, false).toBool());
    m_zoom->setFixedWidth(fixedWidth->isChecked());
    connect(fixedWidth, &QAction::toggled, this, [this](bool checked) {
        m_zoom->setFixedWidth(checked);
        QuorvelSettings().setValue(FixedWidthFontKey, checked);
    });
    // The keys a browser has for its history go through the batch's reports.
    viewMenu->addSeparator();
    m_previousAction = addCommand(viewMenu, viewItems[1], u"previousReportAction"_s, [this] { m_reports->goBack(); });
    m_previousAction->setShortcut(Qt::ALT | Qt::Key_Left);
    m_previousAction->setEnabled(false);
    m_nextAction = addCommand(viewMenu, viewItems[2], u"nextReportAction"_s, [this] { m_reports->goForward(); });
    m_nextAction->setShortcut(Qt::ALT | Qt::Key_Right);
    m_nextAction->setEnabled(false);

    QMenu *helpMenu = menuBar()->addMenu(menuTitles[3]);
    helpMenu->setAccessibleName(tr("Help"));
    addCommand(helpMenu, helpItems[0], u"aboutAction"_s, [this] { about(); });
    addCommand(helpMenu, helpItems[1], u"aboutQtAction"_s, [this] { aboutQt(); });
}

QAction *MainWindow::addCommand(QMenu *menu, const QString &caption, const QString &name,
                                const std::function<void()> &command)
{
    QAction *action =
        menu->addAction(caption, this, [this, command] { runReportingErrors(this, [&command] { command(); }); });
    action->setObjectName(name);
    return action;
}

void MainWindow::open()
{
    if (m_busy)
        return;
    if (!m_openDialog) {
        m_openDialog = new MediaOpenDialog(this);
        m_openDialog->setObjectName(u"openDialog"_s);
    }
    m_openDialog->prepare(nameFiltersFromFilter(mediaOpenFilter()), m_confirmedNameFilter);
    const int result = m_openDialog->exec();
    // However the dialog closed, the keys go back to the report, also when the window that had
    // them last was the dialog's completion box.
    activateWindow();
    m_report->setFocus();
    if (result != QDialog::Accepted)
        return;
    m_confirmedNameFilter = m_openDialog->chosenNameFilter();
    probeFiles(m_openDialog->chosenFiles());
}

void MainWindow::saveReport()
{
    if (m_busy || !m_saveAction->isEnabled())
        return;
    if (!m_saveDialog) {
        m_saveDialog = new SaveReportDialog(this);
        m_saveDialog->setObjectName(u"saveReportDialog"_s);
    }
    m_saveDialog->prepare(m_reports->entry(m_reports->current()).path);
    const int result = m_saveDialog->exec();
    activateWindow();
    m_report->setFocus();
    if (result != QDialog::Accepted)
        return;
    const QString file = m_saveDialog->chosenFile();
    const QString error = writeWholeFile(file, shownText(*m_report).toUtf8());
    if (!error.isEmpty()) {
        QMessageBox::critical(
            this, QCoreApplication::applicationName(),
            tr("The report could not be saved as %1:\n%2").arg(QDir::toNativeSeparators(file), error));
        return;
    }
    m_saveDialog->rememberFolder();
}

void MainWindow::about()
{
    m_aboutDialog->exec();
}

void MainWindow::aboutQt()
{
    // Qt's own box, over this window rather than whichever window happens to be active.
    QMessageBox::aboutQt(this);
}

void MainWindow::refresh()
{
    if (m_busy || m_closing || !m_reports->startRefresh())
        return;
    startRequest({m_reports->entry(m_reports->current()).path});
}

void MainWindow::probeFile(const QString &path)
{
    probeFiles({path});
}

void MainWindow::openFiles(const QStringList &paths, const QStringList &notes)
{
    probeFiles(paths, notes);
}

// While the queue probes the files, the window takes no input but Esc, which stops the queue.
void MainWindow::probeFiles(const QStringList &paths, const QStringList &notes)
{
    if (m_busy || m_closing || (paths.isEmpty() && notes.isEmpty()))
        return;
    m_batchNotes = notes;
    m_reports->startBatch(paths);
    if (paths.isEmpty()) {
        m_report->setPlainText(notes.join(u'\n'));
        emit probesFinished();
        return;
    }
    startRequest(paths);
}

void MainWindow::startRequest(const QStringList &paths)
{
    m_busy = std::make_unique<BusyWindowGuard>(
        this, [this] { m_queue->stop(); }, m_stop);
    m_queue->probe(paths);
}

void MainWindow::requestFinished()
{
    m_busy.reset();
    m_reports->requestFinished(m_batchNotes);
    m_batchNotes.clear();
    emit probesFinished();
}

void MainWindow::showShownReport()
{
    const qsizetype current = m_reports->current();
    const ReportState state = current < 0 ? ReportState::Waiting : m_reports->entry(current).state;
    if (current < 0) {
        m_report->clear();
    } else {
        const QString &text = m_reports->entry(current).text;
        m_report->setWordWrapMode(reportWrapMode(text));
        showReportText(m_report, text);
    }
    // Once the Stop button goes, the keys go back to the report rather than on down the window.
    if (state != ReportState::Probing && m_stop->hasFocus())
        m_report->setFocus();
    m_stop->showBelowText(state == ReportState::Probing);
    // Orca reads the new name of the report area when it has the focus: a new report, or another
    // one of the batch, is announced by which it is. Progress is left unannounced.
    if (state != ReportState::Probing)
        m_report->setAccessibleName(current < 0 ? tr("Report") : tr("Report: %1").arg(m_reports->label(current)));
    m_refreshAction->setEnabled(current >= 0);
    m_saveAction->setEnabled(state == ReportState::Reported || state == ReportState::Crashed
                             || state == ReportState::Stopped);
    m_previousAction->setEnabled(current > 0);
    m_nextAction->setEnabled(current >= 0 && current < m_reports->count() - 1);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_report->viewport() && handleDrag(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::handleDrag(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *drag = static_cast<QDropEvent *>(event);
    // The names decide a drag once, as it enters, and each move of it keeps that answer: whether a
    // name is a folder is looked up on the drop alone, as on a network share every look is a round
    // trip, and a drag moves often.
    if (type == QEvent::DragEnter)
        m_dragNamesMedia = !droppedMediaNames(*drag->mimeData()).isEmpty();
    // The files are only read, so a drop is taken as a copy. Where the source offers no copy,
    // Qt would answer with the action the source proposed, and a source told "move" deletes its
    // files: such a drag is refused, as is any drag while a run is in progress and one that names
    // no media file (text and web addresses included), so that the pointer promises no drop that
    // would do nothing and the report takes no dropped text.
    const bool refused = !drag->possibleActions().testFlag(Qt::CopyAction) || m_busy || !m_dragNamesMedia;
    const QStringList files = !refused && type == QEvent::Drop ? droppedMediaFiles(*drag->mimeData()) : QStringList();
    if (refused || (type == QEvent::Drop && files.isEmpty())) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    if (type != QEvent::Drop)
        return true;
    // The drop is over once the names are taken: the source does not wait for the runs.
    probeFiles(files);
    return true;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    m_placement->place();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window manager's close request arrives even while a run refuses the person's input.
    m_closing = true;
    m_queue->stop();
    QMainWindow::closeEvent(event);
}
