#include "heldfilesystem.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <sys/mount.h>

using namespace Qt::StringLiterals;

namespace {

// Generous: a slow, busy machine must pass.
constexpr int PromptMs = 10000;

} // namespace

HeldFileSystem::HeldFileSystem()
{
    m_server.setProgram(QCoreApplication::applicationDirPath() + u"/heldfs"_s);
    m_server.setArguments({m_mountPoint.path()});
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start();
    if (!m_server.waitForStarted(PromptMs)) {
        m_error = m_server.errorString();
        return;
    }
    m_mounted = QTest::qWaitFor([this] { return QFileInfo::exists(heldFile()) || m_server.state() != QProcess::Running; },
                                PromptMs)
        && QFileInfo::exists(heldFile());
    if (!m_mounted)
        m_error = u"heldfs did not mount its file system (it needs /dev/fuse, and root or fusermount3)"_s;
}

HeldFileSystem::~HeldFileSystem()
{
    release();
}

QString HeldFileSystem::heldFile() const
{
    return m_mountPoint.filePath(u"held.mp4"_s);
}

bool HeldFileSystem::waitUntilHeld()
{
    const bool held = QTest::qWaitFor([this] { return m_server.canReadLine(); }, PromptMs);
    if (held)
        m_server.readLine();
    return held;
}

void HeldFileSystem::release()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        m_server.waitForFinished(PromptMs);
    }
    if (m_mounted) {
        // Gone with its server, the file system leaves a mount point that answers nothing. Only
        // root unmounts directly; a user mounted it through fusermount3, which unmounts it too.
        if (::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH) != 0)
            QProcess::execute(u"fusermount3"_s, {u"-u"_s, u"-z"_s, m_mountPoint.path()});
        m_mounted = false;
    }
}
