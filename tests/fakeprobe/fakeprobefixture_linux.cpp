#include "fakeprobefixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <array>
#include <csignal>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The tool's own start (the kernel opens the program file) and the files it reads. Closes are
// watched too, although nothing needs them: the kernel merges an event into an identical one just
// before it, and two starts of a tool that opens nothing would otherwise count as one.
constexpr std::uint32_t WatchedEvents = IN_OPEN | IN_CLOSE_NOWRITE;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields of /proc/PID/stat after the program's name: the state letter first, then the parent.
QList<QByteArray> statusFields(const QString &pid)
{
    const QByteArray stat = readAll(u"/proc/" + pid + u"/stat");
    return stat.isEmpty() ? QList<QByteArray>() : stat.mid(stat.lastIndexOf(')') + 2).split(' ');
}

} // namespace

void FakeProbeFixture::startObserving()
{
    m_watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watcher < 0)
        qFatal("cannot watch a folder for the fake probe tool");
}

void FakeProbeFixture::stopObserving()
{
    ::close(m_watcher);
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
            const QString opened = m_watchedFolders.value(event->wd) + u'/' + QFile::decodeName(event->name);
            const bool toolStarted =
                !(event->mask & IN_ISDIR) && (opened == toolPath() || opened == removableToolPath());
            if (toolStarted) {
                m_probed.append(QString());
                m_awaitingProbedFile = true;
            } else if (m_awaitingProbedFile) {
                // The first file the tool opens in here is the one it was asked to probe.
                m_probed.last() = opened;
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

// No wrapper runs in front of the fake tool here.
QList<qint64> FakeProbeFixture::runningFakeToolProcesses() const
{
    return runningProcesses();
}

bool FakeProbeFixture::waitsAfterPrinting(qint64 pid) const
{
    // The fake tool sleeps only once it has printed, unless told to pause between pieces.
    return statusFields(QString::number(pid)).value(0) == "S";
}

bool FakeProbeFixture::isRunning(qint64 pid)
{
    // A zombie that is not ours waits for someone else to reap it and runs no more; one of ours
    // means we failed to reap it, and counts.
    const QList<QByteArray> fields = statusFields(QString::number(pid));
    if (fields.isEmpty())
        return false;
    const bool zombie = fields.value(0) == "Z";
    const bool ours = fields.value(1).toLongLong() == QCoreApplication::applicationPid();
    return !zombie || ours;
}

QList<qint64> FakeProbeFixture::childProcesses()
{
    QList<qint64> children;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (statusFields(entry).value(1) == self)
            children.append(entry.toLongLong());
    }
    return children;
}

void FakeProbeFixture::kill(qint64 pid)
{
    ::kill(pid_t(pid), SIGKILL);
}
