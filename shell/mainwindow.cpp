#include "mainwindow.h"

#include "aboutdialog.h"
#include "accesskeys.h"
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
#include "reportlayout.h"
#include "reportview.h"
#include "reporttext.h"
#include "reportwrap.h"
#include "reportzoom.h"
#include "savereportdialog.h"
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
#include <QTextBlock>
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
    m_report->setAccessibleDescription(tr("The report of the last probed file"));
    // Tab leaves the report area, as in any form; a tab typed after Ctrl+A would replace the report.
    m_report->setTabChangesFocus(true);
    auto *layout = new QVBoxLayout(m_mainPage);
    layout->setContentsMargins(QMargins());
    layout->addWidget(m_report);
    m_findBar = new FindBar(m_report, m_mainPage);
    layout->addWidget(m_findBar);
    setCentralWidget(m_tabs);

    m_zoom = new ReportZoom(m_report, this);
    createMenus();
    // Qt delivers drags to the report area's viewport; only the report area takes dropped files.
    m_report->viewport()->installEventFilter(this);
    m_aboutDialog = new AboutDialog(this);
    connect(m_queue, &ProbeQueue::runStarted, this, &MainWindow::showProgress);
    connect(m_queue, &ProbeQueue::reportReady, this, [this](const QString &path, const ProbeRun::Result &result) {
        bool shown = false;
        runReportingErrors(this, [&] {
            showReport(runReport(path, m_queue->toolPath(), result), path);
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
    // Until a file has been probed there is nothing to probe again.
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
    QAction *fixedWidth = viewMenu->addAction(withAccessKeys({tr("Fixed-Width Font")}).constFirst());
    fixedWidth->setObjectName(u"fixedWidthFontAction"_s);
    fixedWidth->setCheckable(true);
    fixedWidth->setChecked(QuorvelSettings().value(FixedWidthFontKey, false).toBool());
    m_zoom->setFixedWidth(fixedWidth->isChecked());
    connect(fixedWidth, &QAction::toggled, this, [this](bool checked) {
        m_zoom->setFixedWidth(checked);
        QuorvelSettings().setValue(FixedWidthFontKey, checked);
    });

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
    // The report shown is always the one of the path that Refresh probes.
    m_saveDialog->prepare(m_refreshPath);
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
    probeFile(m_refreshPath);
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
    if (paths.isEmpty()) {
        m_report->clear();
        m_saveAction->setEnabled(false);
        showBatchNotes();
        emit probesFinished();
        return;
    }
    m_busy = std::make_unique<BusyWindowGuard>(this, [this] { m_queue->stop(); });
    m_queue->probe(paths);
}

void MainWindow::showProgress(const QString &path, qsizetype number, qsizetype total)
{
    // Until the report replaces it, the report area says what is being done.
    m_report->setPlainText(progressText(path, number, total));
    m_saveAction->setEnabled(false);
}

void MainWindow::showReport(const RunReport &report, const QString &path)
{
    if (!report.toolStarted) {
        const QByteArray line = report.terminalLine.toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        showReportText(m_report, report.text);
        return;
    }
    m_report->setWordWrapMode(reportWrapMode(report.text));
    showReportText(m_report, report.text);
    m_refreshPath = path;
    m_refreshAction->setEnabled(true);
    m_saveAction->setEnabled(true);
}

void MainWindow::requestFinished()
{
    m_busy.reset();
    showBatchNotes();
    emit probesFinished();
}

void MainWindow::showBatchNotes()
{
    if (m_batchNotes.isEmpty())
        return;
    // Added at the end rather than set again with the report: a report may be large.
    QTextCursor end(m_report->document());
    end.movePosition(QTextCursor::End);
    if (!end.block().text().isEmpty())
        end.insertText(u"\n"_s);
    end.insertText(m_batchNotes.join(u'\n'));
    m_batchNotes.clear();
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
