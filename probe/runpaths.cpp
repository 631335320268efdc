/*
 * Works out what one run's tool may read besides the system's folders. The media file and its
 * folder are each opened once as O_PATH descriptors. The folder is judged by the path its
 * descriptor resolves to through /proc/self/fd, and only an accepted folder has its files listed.
 */
#include "runpaths.h"

#include "readablepaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

RunPaths::RunPaths(const QString &toolPath, const QString &mediaPath)
{
    const QFileInfo tool(toolPath);
    m_toolFolder = QFile::encodeName(tool.absolutePath());
    // canonicalFilePath() is empty for a tool that does not exist, so the target folder then stays
    // empty.
    if (const QString target = tool.canonicalFilePath(); !target.isEmpty())
        m_toolTargetFolder = QFile::encodeName(QFileInfo(target).absolutePath());
    if (mediaPath.isEmpty())
        return;
    const QFileInfo mediaFile(mediaPath);
    m_media = ::open(QFile::encodeName(mediaFile.absoluteFilePath()).constData(), O_PATH | O_CLOEXEC);
    m_mediaFolder = ::open(QFile::encodeName(mediaFile.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Where the descriptor leads, not where the path led a moment ago.
    const QString folder = QFileInfo(u"/proc/self/fd/"_s + QString::number(m_mediaFolder)).symLinkTarget();
    // A folder that failed to open or was refused leaves mediaFolder -1 and no folder files, while
    // the media descriptor stays open.
    if (m_mediaFolder < 0 || !mediaFolderMayBeRead(folder, homeFolders(), canonicalOrClean(QDir::tempPath()))) {
        if (m_mediaFolder >= 0)
            ::close(m_mediaFolder);
        m_mediaFolder = -1;
        return;
    }
    m_folderFiles = joinedPaths(readableFolderFiles(folder, MediaFolderFileLimit));
}

RunPaths::~RunPaths()
{
    // Either descriptor may still be -1, and only the ones that were opened are closed.
    for (const int fd : {m_media, m_mediaFolder}) {
        if (fd >= 0)
            ::close(fd);
    }
}
