/*
 * Turns the file addresses of a drag into local paths whose names isMediaFileName accepts, kept in
 * the drag's order; only droppedMediaFiles looks at the file system, to leave folders out.
 */
#include "droppedfiles.h"

#include "localfileaddress.h"
#include "mediapatterns.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

QStringList droppedMediaNames(const QMimeData &data, const QString &hostName)
{
    QStringList files;
    const QList<QUrl> urls = data.urls();
    for (const QUrl &url : urls) {
        // An empty path means the address names no file on this machine, so it is passed over.
        const QString path = localPathOf(url, hostName);
        if (!path.isEmpty() && isMediaFileName(path))
            files.append(path);
    }
    return files;
}

QStringList droppedMediaFiles(const QMimeData &data, const QString &hostName)
{
    QStringList files = droppedMediaNames(data, hostName);
    files.removeIf([](const QString &path) { return QFileInfo(path).isDir(); });
    return files;
}
