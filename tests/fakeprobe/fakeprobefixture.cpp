#include "fakeprobefixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <filesystem>
#include <functional>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

// Where the fake tool lies in the fixture's folder, and the names it has there. A hidden folder on
// Linux, so that a file dialog showing the fixture's folder neither lists nor reads it. On Windows
// the tool the runs start is the built wrapper, which runs the fake tool beside it as ffmpeg.exe,
// as the installed wrapper runs FFmpeg.
const QString ToolFolder = u".tool"_s;
#ifdef Q_OS_WIN
const QString ToolName = u"clientinfo.exe"_s;
const QString FakeToolName = u"ffmpeg.exe"_s;
const QString BuiltFakeToolName = u"fakeprobe.exe"_s;
const QString RemovableToolName = u"tool.exe"_s;
#else
const QString ToolName = u"fakeprobe"_s;
const QString FakeToolName = ToolName;
const QString BuiltFakeToolName = ToolName;
const QString RemovableToolName = u"tool"_s;
#endif

// Generous: a slow, busy machine must pass.
constexpr int WaitMs = 10000;
constexpr int PollMs = 20;

// The built fake tool, and on Windows the wrapper, lie beside the test suites.
QString builtPath(const QString &name)
{
    return QCoreApplication::applicationDirPath() + u'/' + name;
}

std::filesystem::path fileSystemPath(const QString &path)
{
    return QFileInfo(path).filesystemFilePath();
}

bool waitFor(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(WaitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(PollMs);
    }
    return true;
}

} // namespace

FakeProbeFixture::FakeProbeFixture()
{
    if (!m_dir.isValid() || !m_staging.isValid())
        qFatal("cannot make a folder for the fake probe tool");
    startObserving();
    watch(m_dir.path());
    if (!QDir(m_dir.path()).mkdir(ToolFolder))
        qFatal("cannot make a folder for the fake probe tool");
    watch(path(ToolFolder));
    place(builtPath(BuiltFakeToolName), fakeToolPath());
    if (ToolName != FakeToolName)
        place(builtPath(ToolName), toolPath());
}

FakeProbeFixture::~FakeProbeFixture()
{
    for (const qint64 pid : runningProcesses())
        kill(pid);
    stopObserving();
    // Windows keeps the files of programs that have just ended for a moment.
    waitFor([&] { return QDir(m_dir.path()).removeRecursively(); });
}

QString FakeProbeFixture::toolPath() const
{
    return path(ToolFolder + u'/' + ToolName);
}

QString FakeProbeFixture::fakeToolPath() const
{
    return path(ToolFolder + u'/' + FakeToolName);
}

QString FakeProbeFixture::removableToolPath() const
{
    return path(ToolFolder + u'/' + RemovableToolName);
}

QString FakeProbeFixture::toolLink() const
{
    QString tool = removableToolPath();
    if (!QFileInfo::exists(tool))
        place(builtPath(ToolName), tool);
    return tool;
}

bool FakeProbeFixture::removeToolLink() const
{
    return waitFor([&] { return QFile::remove(removableToolPath()); });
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
    std::error_code error;
    std::filesystem::rename(fileSystemPath(staged), fileSystemPath(scriptPath), error);
    if (error)
        qFatal("cannot move a script to %s", qPrintable(scriptPath));
    return scriptPath;
}

void FakeProbeFixture::place(const QString &source, const QString &destination) const
{
    std::error_code error;
#ifndef Q_OS_WIN
    // A hard link where the folders share a file system, a copy where they do not. Not on Windows,
    // which keeps every name of a running program's file: the folder could not be removed while
    // another fixture's tool runs.
    std::filesystem::create_hard_link(fileSystemPath(source), fileSystemPath(destination), error);
    if (!error)
        return;
#endif
    const QString staged = m_staging.filePath(QFileInfo(destination).fileName());
    QFile::remove(staged);
    if (!QFile::copy(source, staged))
        qFatal("cannot copy %s", qPrintable(source));
    std::filesystem::rename(fileSystemPath(staged), fileSystemPath(destination), error);
    if (error)
        qFatal("cannot place %s", qPrintable(destination));
}

QString FakeProbeFixture::refusedStarts(const QByteArray &directives)
{
#ifdef Q_OS_LINUX
    const QList<QByteArray> words = directives.split(' ');
    QString refused;
    for (const QByteArray &start : {"child"_ba, "grandchild"_ba}) {
        if (words.contains(start))
            refused += QString::fromLatin1(start) + u": EPERM\n";
    }
    return refused;
#else
    Q_UNUSED(directives);
    return {};
#endif
}

bool FakeProbeFixture::waitUntilRunning(int count) const
{
    return waitFor([&] { return runningFakeToolProcesses().size() >= count; });
}

bool FakeProbeFixture::waitUntilNoneRunning() const
{
    return waitFor([&] { return runningProcesses().isEmpty(); });
}

bool FakeProbeFixture::waitUntilToolWaits() const
{
    return waitFor([&] {
        const QList<qint64> children = childProcesses();
        return children.size() == 1 && waitsAfterPrinting(children.constFirst());
    });
}
