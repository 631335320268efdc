#include "p_main.h"

#include "accesskeys.h"
#include "busywindowguard.h"
#include "commanderrors.h"
#include "droppedfiles.h"
#include "framedplacement.h"
#include "freedmemory.h"
#include "mediaopendialog.h"
#include "mediapatterns.h"
#include "menutitleaccessible.h"
#include "p_about.h"
#include "proberun.h"
#include "reportcut.h"
#include "reportlayout.h"
#include "reportwrap.h"
#include "reportzoom.h"
#include "windowplacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QSize OuterSize(636, 554);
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

void appendLine(QString &text, const QString &line)
{
    if (!text.endsWith(u'\n'))
        text += u'\n';
    text += line;
}

// The window stays as it was, but a missing or broken tool is not a silent nothing.
void reportStartFailure(const QString &toolPath, const QString &reason)
{
    const QByteArray line =
        (u"Quorvel: cannot start the probe tool "_s + QDir::toNativeSeparators(toolPath) + u": "_s + reason + u'\n')
            .toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

} // namespace

Tquorvelmain::Tquorvelmain(const QString &toolPath, QWidget *parent)
    : QMainWindow(parent)
    , m_toolPath(toolPath)
    , Label1(u"Label1"_s)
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

    memo_main = new QPlainTextEdit(TabSheet1);
    memo_main->setObjectName(u"memo_main"_s);
    memo_main->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_main->setAccessibleName(u"Report"_s);
    memo_main->setAccessibleDescription(u"The report of the last probed file"_s);
    // Tab leaves the report area, as in any form; a tab typed after Ctrl+A would replace the report.
    memo_main->setTabChangesFocus(true);
    auto *layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(QMargins());
    layout->addWidget(memo_main);
    setCentralWidget(PageControl1);

    createMenus();
    new ReportZoom(memo_main, this);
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
    const QStringList menuTitles = withAccessKeys({u" File "_s, u" Help "_s});
    const QStringList fileItems = withAccessKeys({u"Load File"_s, u"Refresh"_s, u"Exit"_s});

    // The captions keep their spaces; a screen reader gets plain names.
    installMenuTitleNames();
    menuBar()->setAccessibleName(u"Menu bar"_s);
    QMenu *File1 = menuBar()->addMenu(menuTitles[0]);
    File1->setAccessibleName(u"File"_s);
    addCommand(File1, fileItems[0], u"loadvideo"_s, &Tquorvelmain::loadvideoClick);
    Refresh1 = addCommand(File1, fileItems[1], u"Refresh1"_s, &Tquorvelmain::Refresh1Click);
    Refresh1->setShortcut(Qt::Key_F5);
    // Until a file has been probed there is nothing to probe again.
    Refresh1->setEnabled(false);
    File1->addSeparator();
    addCommand(File1, fileItems[2], u"Exit1"_s, &Tquorvelmain::Exit1Click);

    QMenu *Help1 = menuBar()->addMenu(menuTitles[1]);
    Help1->setAccessibleName(u"Help"_s);
    addCommand(Help1, withAccessKeys({u"About"_s}).constFirst(), u"About1"_s, &Tquorvelmain::About1Click);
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
    if (ProbeProcess)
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

void Tquorvelmain::Exit1Click()
{
    close();
}

void Tquorvelmain::About1Click()
{
    about->exec();
}

void Tquorvelmain::Refresh1Click()
{
    loadvideofile(Label1);
}

void Tquorvelmain::loadvideofile(const QString &path)
{
    probeInBatch(path, 1, 1);
}

// One run after another; once the person stops a run, the rest are skipped.
void Tquorvelmain::loadvideofiles(const QStringList &paths)
{
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!probeInBatch(paths[i], i + 1, paths.size()))
            return;
    }
}

// Returns whether the files after this one are still wanted.
bool Tquorvelmain::probeInBatch(const QString &path, qsizetype number, qsizetype count)
{
    if (ProbeProcess || m_closing)
        return false;
    const BusyWindowGuard busy(this, [this] {
        if (ProbeProcess)
            ProbeProcess->stop();
    });
    // Paths from the dialog and from drops use forward slashes; Windows users read backslashes.
    const QString nativePath = QDir::toNativeSeparators(path);
    return getfileinfo(nativePath, progressText(nativePath, number, count));
}

// Returns false when the run was stopped before the tool had finished.
bool Tquorvelmain::getfileinfo(const QString &path, const QString &progress)
{
    bool largeOutput = false;
    bool stopped = false;
    {
        ProbeRun run(m_toolPath, path);
        ProbeProcess = &run;
        const auto forget = qScopeGuard([this] { ProbeProcess = nullptr; });
        if (!run.start()) {
            reportStartFailure(m_toolPath, run.startError());
            return true;
        }

        // Until the report replaces it, the report area says what is being done.
        memo_main->setPlainText(progress);
        Edit1.clear();
        const ProbeOutput &output = run.wait();
        Edit1 = output.text();
        largeOutput = output.size() >= LargeOutputBytes;
        stopped = run.wasStopped();
        // The report area holds the path, an empty line and the report; the report usually ends
        // with a line break of its own.
        QString text = path + u"\n\n" + cutReport(Edit1);
        if (output.isFull())
            appendLine(text, OutputCutNotice);
        if (stopped)
            appendLine(text, StoppedNotice);
        memo_main->setWordWrapMode(reportWrapMode(text));
        showReportText(memo_main, text);
        Label1 = path;
        Refresh1->setEnabled(true);
    }
    // The output's bytes are gone with the run, and the report it replaced with the text: once
    // either was large, the memory goes back to the system rather than staying with the program.
    if (largeOutput || m_largeReportShown)
        returnFreedMemory();
    m_largeReportShown = largeOutput;
    return !stopped;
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
    const QStringList files = droppedMediaFiles(*drag->mimeData());
    // The files are only read, so a drop is taken as a copy. Where the source offers no copy,
    // Qt would answer with the action the source proposed, and a source told "move" deletes its
    // files: such a drag is refused, as is any drag while a run is in progress and one that holds
    // no media file (text and web addresses included), so that the pointer promises no drop that
    // would do nothing and the report takes no dropped text.
    if (!drag->possibleActions().testFlag(Qt::CopyAction) || ProbeProcess || files.isEmpty()) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    if (type != QEvent::Drop)
        return true;
    try {
        loadvideofiles(files);
    } catch (...) {
        // A failed drop ends quietly: the names not yet probed are skipped.
    }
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
    if (ProbeProcess)
        ProbeProcess->stop();
    QMainWindow::closeEvent(event);
}
