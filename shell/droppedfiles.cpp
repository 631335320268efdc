#include "droppedfiles.h"

#include "mediapatterns.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The path by which this machine opens the file an address names, or nothing.
QString localPath(QUrl url, const QString &hostName)
{
    if (!url.isLocalFile())
        return {};
    const QString host = url.host();
    const bool thisMachine = host.isEmpty() || host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0
        || (!hostName.isEmpty() && host.compare(hostName, Qt::CaseInsensitive) == 0);
    if (!thisMachine) {
#ifdef Q_OS_WIN
        // Another machine's file lies on a network share, a path that Windows opens (\\host\share\...).
        return url.toLocalFile();
#else
        // Qt would make it "//host/path", which here is a local path that names another file.
        return {};
#endif
    }
    url.setHost(QString());
    return url.toLocalFile();
}

} // namespace

QStringList droppedMediaNames(const QMimeData &data, const QString &hostName)
{
    QStringList files;
    const QList<QUrl> urls = data.urls();
    for (const QUrl &url : urls) {
        const QString path = localPath(url, hostName);
        if (!path.isEmpty() && IsMediaFileName(path))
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
