#include "droppedfiles.h"

#include "mediapatterns.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The file an address names on this machine, or nothing.
QString localPath(QUrl url, const QString &hostName)
{
    if (!url.isLocalFile())
        return QString();
    const QString host = url.host();
    const bool thisMachine = host.isEmpty() || host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0
        || (!hostName.isEmpty() && host.compare(hostName, Qt::CaseInsensitive) == 0);
#ifndef Q_OS_WIN
    // Qt turns another host into "//host/path", which here is a local path that names another file.
    if (!thisMachine)
        return QString();
#endif
    if (thisMachine)
        url.setHost(QString());
    return url.toLocalFile();
}

} // namespace

QStringList droppedMediaFiles(const QMimeData &data, const QString &hostName)
{
    QStringList files;
    const QList<QUrl> urls = data.urls();
    for (const QUrl &url : urls) {
        const QString path = localPath(url, hostName);
        if (!path.isEmpty() && IsMediaFileName(path) && !QFileInfo(path).isDir())
            files.append(path);
    }
    return files;
}
