#include "p_main.h"

#include "accesskeys.h"
#include "busywindowguard.h"
#include "commanderrors.h"
#include "droppedfiles.h"
#include "findbar.h"
#include "framedplacement.h"
#include "freedmemory.h"
#include "mediaopendialog.h"
#include "mediapatterns.h"
#include "menutitleaccessible.h"
#include "p_about.h"
#include "proberun.h"
#include "quorvelsettings.h"
#include "reportcut.h"
#include "reportlayout.h"
#include "reportview.h"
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
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QSize OuterSize(636, 554);
const QString FixedWidthFontKey = u"Report/fixedWidthFont"_s;
constexpr int FontPointSize = 8;
constexpr qsizetype MiB = qsizetype(1024) * 1024;
// Below this much output the memory a run leaves free is not worth handing back.
constexpr qsizetype LargeOutputBytes = MiB;
// Stands after a report whose output reached the limit, so that nobody takes it for whole.
const QString OutputCutNotice = u"[Output cut at "_s + QString::number(ProbeOutput::Limit / MiB)
    + u" MiB: the rest of the tool's output was not read.]"_s;
// Stands after the report of a run that the person stopped.
const QString StoppedNotice = u"[Probe stopped: the tool was ended before it had finished.]"_s;

// What the report area shows while a file is probed.
QString progressText(const QString &path, qsizetype number, qsizetype count)
{
    QString text = u"Probing "_s + path + u'\n';
    if (count > 1)
        text += u"file %1 of %2\n"_s.arg(number).arg(count);
    return text + u"Esc stops the probe."_s;
}

// The text as the report area shows it, line by line. Unlike toPlainText(), this keeps no-break
// spaces, which FFmpeg copies from tags as they are.
QString shownText(const QPlainTextEdit &area)
{
    QString text = area.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

void appendLine(QString &text, const QString &line)
{
    if (!text.endsWith(u'\n'))
        text += u'\n';
    text += line;
}

// Stands after the report of a tool that ended by a signal or an exception of its own: a parser
// that crashed, or the tool past its memory limit.
QString crashNotice(int code)
{
#ifdef Q_OS_WIN
    const QString how = u"exception 0x"_s + QString::number(uint(code), 16).toUpper().rightJustified(8, u'0');
#else
    const QString how = u"signal "_s + QString::number(code);
#endif
    return u"[The probe tool crashed ("_s + how + u"): the report may be incomplete.]"_s;
}

QString startFailure(const QString &toolPath, const QString &reason)
{
    return u"cannot start the probe tool "_s + QDir::toNativeSeparators(toolPath) + u": "_s + reason;
}

// Where the report would be, a tool that cannot start says so: the path to probe, an empty line,
// and what failed in the system's own words.
QString startFailureReport(const QString &path, const QString &toolPath, const QString &reason)
{
    QString line = startFailure(toolPath, reason);
    line[0] = line[0].toUpper();
    return path + u"\n\n" + line;
}

// The same line for whoever started the program from a terminal.
void reportStartFailure(const QString &toolPath, const QString &reason)
{
    const QByteArray line = (u"Quorvel: "_s + startFailure(toolPath, reason) + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

} // namespace

Tquorvelmain::Tquorvelmain(const QString &toolPath, QWidget *parent)
    : QMainWindow(parent)
    , m_toolPath(toolPath)
{
    setWindowTitle(u"Quorvel " + QLatin1StringView(QUORVEL_VERSION));
    setFont(QFont(u"Verdana"_s, FontPointSize));
    resize(OuterSize);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(u"TabSheet1"_s);
    PageControl1->addTab(TabSheet1, u"Main"_s);
    PageControl1->setAccessibleName(u"Pages"_s);
    TabSheet1->setAccessibleName(u"Main page"_s);

    memo_main = new ReportView(TabSheet1);
    memo_main->setObjectName(u"memo_main"_s);
    memo_main->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_main->setAccessibleName(u"Report"_s);
    memo_main->setAccessibleDescription(u"The report of the last probed file"_s);
    // Tab leaves the report area, as in any form; a tab typed after Ctrl+A would replace the report.
    memo_main->setTabChangesFocus(true);
    auto *layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(QMargins());
    layout->addWidget(memo_main);
    m_findBar = new FindBar(memo_main, TabSheet1);
    layout->addWidget(m_findBar);
    setCentralWidget(PageControl1);

    m_zoom = new ReportZoom(memo_main, this);
    createMenus();
    FormCreate();
    about = new Tabout(this);
    // The size is the window's outer size, its frame included, and it opens centred on the
    // screen, never larger than it. Without a window manager there is no frame.
    m_placement = new FramedPlacement(
        this, [](QMargins frame, const QRect &available) { return placedGeometry(OuterSize, frame, available); });
    // The report is what the keys are for: Ctrl+A, Ctrl+C copies it at once.
    memo_main->setFocus();
}

Tquorvelmain::~Tquorvelmain() = default;

void Tquorvelmain::FormCreate()
{
    // Qt delivers drags to the report area's viewport; only the report area takes dropped files.
    memo_main->viewport()->installEventFilter(this);
}

void Tquorvelmain::createMenus()
{
    const QStringList menuTitles = withAccessKeys({u" File "_s, tr(" Edit "), tr(" View "), u" Help "_s});
    const QStringList fileItems = withAccessKeys({u"Load File"_s, u"Refresh"_s, tr("Save Report As…"), u"Exit"_s});
    const QStringList helpItems = withAccessKeys({u"About"_s, tr("About Qt")});

    // The captions keep their spaces; a screen reader gets plain names.
    installMenuTitleNames();
    menuBar()->setAccessibleName(u"Menu bar"_s);
    QMenu *File1 = menuBar()->addMenu(menuTitles[0]);
    File1->setAccessibleName(u"File"_s);
    addCommand(File1, fileItems[0], u"loadvideo"_s, &Tquorvelmain::loadvideoClick)->setShortcut(QKeySequence::Open);
    Refresh1 = addCommand(File1, fileItems[1], u"Refresh1"_s, &Tquorvelmain::Refresh1Click);
    Refresh1->setShortcut(Qt::Key_F5);
    // Until a file has been probed there is nothing to probe again.
    Refresh1->setEnabled(false);
    m_saveAction = addCommand(File1, fileItems[2], u"saveReportAction"_s, &Tquorvelmain::saveReport);
    m_saveAction->setShortcut(QKeySequence::Save);
    // Until a report is shown there is nothing to save.
    m_saveAction->setEnabled(false);
    File1->addSeparator();
    // Qt gives Quit no key on Windows, where Ctrl+Q is as common as on Linux.
    addCommand(File1, fileItems[3], u"Exit1"_s, &Tquorvelmain::Exit1Click)->setShortcut(Qt::CTRL | Qt::Key_Q);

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

    QMenu *Help1 = menuBar()->addMenu(menuTitles[3]);
    Help1->setAccessibleName(u"Help"_s);
    addCommand(Help1, helpItems[0], u"About1"_s, &Tquorvelmain::About1Click);
    addCommand(Help1, helpItems[1], u"aboutQtAction"_s, &Tquorvelmain::aboutQt);
}

QAction *Tquorvelmain::addCommand(QMenu *menu, const QString &caption, const QString &name,
                                  void (Tquorvelmain::*command)())
{
    QAction *action = menu->addAction(
        caption, this, [this, command] { runReportingErrors(this, [this, command] { (this->*command)(); }); });
    action->setObjectName(name);
    return action;
}

void Tquorvelmain::loadvideoClick()
{
    if (m_busy)
        return;
    if (!OpenDialog1) {
        OpenDialog1 = new MediaOpenDialog(this);
        OpenDialog1->setObjectName(u"OpenDialog1"_s);
    }
    OpenDialog1->prepare(nameFiltersFromFilter(MediaOpenFilter()), m_confirmedNameFilter);
    const int result = OpenDialog1->exec();
    // However the dialog closed, the keys go back to the report, also when the window that had
    // them last was the dialog's completion box.
    activateWindow();
    memo_main->setFocus();
    if (result != QDialog::Accepted)
        return;
    m_confirmedNameFilter = OpenDialog1->chosenNameFilter();
    loadvideofiles(OpenDialog1->chosenFiles());
}

void Tquorvelmain::saveReport()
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
    memo_main->setFocus();
    if (result != QDialog::Accepted)
        return;
    const QString file = m_saveDialog->chosenFile();
    const QString error = writeWholeFile(file, shownText(*memo_main).toUtf8());
    if (!error.isEmpty()) {
        QMessageBox::critical(
            this, QCoreApplication::applicationName(),
            tr("The report could not be saved as %1:\n%2").arg(QDir::toNativeSeparators(file), error));
        return;
    }
    m_saveDialog->rememberFolder();
}

void Tquorvelmain::Exit1Click()
{
    close();
}

void Tquorvelmain::About1Click()
{
    about->exec();
}

void Tquorvelmain::aboutQt()
{
    // Qt's own box, over this window rather than whichever window happens to be active.
    QMessageBox::aboutQt(this);
}

void Tquorvelmain::Refresh1Click()
{
    loadvideofile(m_refreshPath);
}

void Tquorvelmain::loadvideofile(const QString &path)
{
    loadvideofiles({path});
}

void Tquorvelmain::openFiles(const QStringList &paths, const QStringList &notes)
{
    loadvideofiles(paths, notes);
}

// One run after another; once the person stops a run, the rest are skipped.
void Tquorvelmain::loadvideofiles(const QStringList &paths, const QStringList &notes)
{
    if (m_busy || m_closing || (paths.isEmpty() && notes.isEmpty()))
        return;
    m_batchNotes = notes;
    if (paths.isEmpty()) {
        memo_main->clear();
        m_saveAction->setEnabled(false);
        showBatchNotes();
        emit probesFinished();
        return;
    }
    m_filesToProbe = paths;
    m_requestSize = paths.size();
    m_busy = std::make_unique<BusyWindowGuard>(this, [this] {
        m_filesToProbe.clear();
        if (ProbeProcess)
            ProbeProcess->stop();
    });
    probeNext();
}

void Tquorvelmain::probeNext()
{
    if (m_filesToProbe.isEmpty() || m_closing) {
        m_filesToProbe.clear();
        m_busy.reset();
        showBatchNotes();
        emit probesFinished();
        return;
    }
    const qsizetype number = m_requestSize - m_filesToProbe.size() + 1;
    // Paths from the dialog and from drops use forward slashes; Windows users read backslashes.
    const QString nativePath = QDir::toNativeSeparators(m_filesToProbe.takeFirst());
    getfileinfo(nativePath, progressText(nativePath, number, m_requestSize));
}

void Tquorvelmain::getfileinfo(const QString &path, const QString &progress)
{
    ProbeProcess = new ProbeRun(m_toolPath, path, this);
    connect(ProbeProcess, &ProbeRun::finished, this, [this, path] {
        ProbeRun *run = std::exchange(ProbeProcess, nullptr);
        run->deleteLater();
        bool shown = false;
        runReportingErrors(this, [&] {
            runFinished(path, run->takeResult());
            shown = true;
        });
        // After a report that could not be shown, the files after it are skipped.
        if (!shown)
            m_filesToProbe.clear();
        probeNext();
    });
    // Until the report replaces it, the report area says what is being done.
    memo_main->setPlainText(progress);
    m_saveAction->setEnabled(false);
    ProbeProcess->start();
}

void Tquorvelmain::runFinished(const QString &path, ProbeRun::Result &&result)
{
    bool largeOutput = false;
    {
        const ProbeRun::Result finished = std::move(result);
        if (finished.stopped)
            m_filesToProbe.clear();
        largeOutput = finished.output.size() >= LargeOutputBytes;
        showReport(path, finished);
    }
    // The output's bytes are gone with the result, and the report it replaced with the text: once
    // either was large, the memory goes back to the system rather than staying with the program.
    if (largeOutput || m_largeReportShown)
        returnFreedMemory();
    m_largeReportShown = largeOutput;
}

void Tquorvelmain::showReport(const QString &path, const ProbeRun::Result &result)
{
    if (!result.startError.isEmpty()) {
        reportStartFailure(m_toolPath, result.startError);
        showReportText(memo_main, startFailureReport(path, m_toolPath, result.startError));
        return;
    }
    // The report area holds the path, an empty line and the report; the report usually ends
    // with a line break of its own.
    QString text = path + u"\n\n" + cutReport(result.output.text());
    if (result.output.isFull())
        appendLine(text, OutputCutNotice);
    if (result.stopped)
        appendLine(text, StoppedNotice);
    else if (result.crashed)
        appendLine(text, crashNotice(result.crashCode));
    memo_main->setWordWrapMode(reportWrapMode(text));
    showReportText(memo_main, text);
    m_refreshPath = path;
    Refresh1->setEnabled(true);
    m_saveAction->setEnabled(true);
}

void Tquorvelmain::showBatchNotes()
{
    if (m_batchNotes.isEmpty())
        return;
    // Added at the end rather than set again with the report: a report may be large.
    QTextCursor end(memo_main->document());
    end.movePosition(QTextCursor::End);
    if (!end.block().text().isEmpty())
        end.insertText(u"\n"_s);
    end.insertText(m_batchNotes.join(u'\n'));
    m_batchNotes.clear();
}

bool Tquorvelmain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == memo_main->viewport() && dragAppMessage(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool Tquorvelmain::dragAppMessage(QEvent *event)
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
    loadvideofiles(files);
    return true;
}

void Tquorvelmain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    m_placement->place();
}

void Tquorvelmain::closeEvent(QCloseEvent *event)
{
    // The window manager's close request arrives even while a run refuses the person's input.
    m_closing = true;
    m_filesToProbe.clear();
    if (ProbeProcess)
        ProbeProcess->stop();
    QMainWindow::closeEvent(event);
}
