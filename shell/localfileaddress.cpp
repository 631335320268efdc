#include "localfileaddress.h"

#include <QUrl>

using namespace Qt::StringLiterals;

QString localPathOf(const QUrl &url, const QString &hostName)
{
    if (!url.isLocalFile())
        return {};
    const QString host = url.host();
    const bool thisMachine = host.isEmpty() || host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0
        || (!hostName.isEmpty() && host.compare(hostName, Qt::CaseInsensitive) == 0);
    if (!thisMachine) {
#ifdef Q_OS_WIN
        return url.toLocalFile();
#else
        // Qt would make it "//host/path", which here is a local path that names another file.
        return {};
#endif
    }
    QUrl local = url;
    local.setHost(QString());
    return local.toLocalFile();
}
