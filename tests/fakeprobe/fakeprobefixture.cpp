#include "fakeprobefixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Where the fake tool lies in the fixture's folder, and the names it has there; opening one of them
// is a start. A hidden folder, so that a file dialog showing the fixture's folder neither lists
// nor reads it.
const QString ToolFolder = u".tool"_s;
const QString ToolName = u"fakeprobe"_s;
const QString RemovableToolName = u"tool"_s;

// The tool's own start (the kernel opens the program file) and the files it reads. Closes are
// watched too, although nothing needs them: the kernel merges an event into an identical one just
// before it, and two starts of a tool that opens nothing would otherwise count as one.
constexpr std::uint32_t WatchedEvents = IN_OPEN | IN_CLOSE_NOWRITE;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString builtToolPath()
{
    return QStringLiteral(FAKEPROBE_PATH);
}

} // namespace

FakeProbeFixture::FakeProbeFixture()
    : m_watcher(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (!m_dir.isValid() || !m_staging.isValid() || m_watcher < 0)
        qFatal("cannot make a watched folder for the fake probe tool");
    watch(m_dir.path());
    if (!QDir(m_dir.path()).mkdir(ToolFolder))
        qFatal("cannot make a folder for the fake probe tool");
    watch(path(ToolFolder));
    place(builtToolPath(), toolPath());
}

FakeProbeFixture::~FakeProbeFixture()
{
    for (const qint64 pid : runningProcesses())
        ::kill(pid_t(pid), SIGKILL);
    ::close(m_watcher);
}

QString FakeProbeFixture::toolPath() const
{
    return path(ToolFolder + u'/' + ToolName);
}

QString FakeProbeFixture::toolLink() const
{
    QString tool = path(ToolFolder + u'/' + RemovableToolName);
    if (!QFileInfo::exists(tool))
        place(builtToolPath(), tool);
    return tool;
}

QString FakeProbeFixture::script(const QString &name, const QByteArray &directives, const QByteArray &payload) const
{
    const QString staged = m_staging.filePath(u"script"_s);
    QFile file(staged);
    if (!file.open(QIODevice::WriteOnly) || file.write(directives + '\n' + payload) < 0 || !file.flush())
        qFatal("cannot write %s", qPrintable(staged));
    file.close();
    QString scriptPath = path(name);
    watch(QFileInfo(scriptPath).path());
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(scriptPath).constData()) != 0)
        qFatal("cannot move a script to %s", qPrintable(scriptPath));
    return scriptPath;
}

void FakeProbeFixture::place(const QString &source, const QString &destination) const
{
    // A hard link where the folders share a file system, a copy where they do not.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) == 0)
        return;
    const QString staged = m_staging.filePath(QFileInfo(destination).fileName());
    QFile::remove(staged);
    if (!QFile::copy(source, staged)
        || ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(destination).constData()) != 0)
        qFatal("cannot place %s", qPrintable(destination));
}

void FakeProbeFixture::watch(const QString &folder) const
{
    const int descriptor = ::inotify_add_watch(m_watcher, QFile::encodeName(folder).constData(), WatchedEvents);
    if (descriptor < 0)
        qFatal("cannot watch %s", qPrintable(folder));
    m_watchedFolders.insert(descriptor, folder);
}

void FakeProbeFixture::readEvents() const
{
    alignas(inotify_event) std::array<char, std::size_t(64) * 1024> buffer;
    for (ssize_t size; (size = ::read(m_watcher, buffer.data(), buffer.size())) > 0;) {
        for (ssize_t at = 0; at < size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW)
                qFatal("the fake probe tool's folder saw more events than the kernel keeps");
            if (!(event->mask & IN_OPEN) || event->len == 0)
                continue;
            const QString folder = m_watchedFolders.value(event->wd);
            const QString name = QFile::decodeName(event->name);
            const bool toolStarted = folder == path(ToolFolder) && !(event->mask & IN_ISDIR)
                && (name == ToolName || name == RemovableToolName);
            if (toolStarted) {
                m_probed.append(QString());
                m_awaitingProbedFile = true;
            } else if (m_awaitingProbedFile) {
                // The first file the tool opens in here is the one it was asked to probe.
                m_probed.last() = folder + u'/' + name;
                m_awaitingProbedFile = false;
            }
        }
    }
}

QStringList FakeProbeFixture::probedPaths() const
{
    readEvents();
    return m_probed;
}

QList<qint64> FakeProbeFixture::runningProcesses() const
{
    QList<qint64> processes;
    const QByteArray folder = QFile::encodeName(m_dir.path()) + '/';
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const qint64 pid = entry.toLongLong(&isProcess);
        if (isProcess && pid != self && readAll(u"/proc/" + entry + u"/cmdline").contains(folder) && isRunning(pid))
            processes.append(pid);
    }
    return processes;
}

bool FakeProbeFixture::waitUntilRunning(int count) const
{
    QDeadlineTimer deadline(10000);
    while (runningProcesses().size() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool FakeProbeFixture::waitUntilNoneRunning() const
{
    QDeadlineTimer deadline(10000);
    while (!runningProcesses().isEmpty()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool FakeProbeFixture::isRunning(qint64 pid)
{
    // A zombie that is not ours waits for someone else to reap it and runs no more; one of ours
    // means we failed to reap it, and counts.
    const QByteArray stat = readAll(u"/proc/" + QString::number(pid) + u"/stat");
    if (stat.isEmpty())
        return false;
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const bool zombie = fields.value(0) == "Z";
    const bool ours = fields.value(1).toLongLong() == QCoreApplication::applicationPid();
    return !zombie || ours;
}

QList<qint64> FakeProbeFixture::childProcesses()
{
    QList<qint64> children;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = readAll(u"/proc/" + entry + u"/stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (!stat.isEmpty() && fields.value(1) == self)
            children.append(entry.toLongLong());
    }
    return children;
}
