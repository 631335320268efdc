#include "namedfiles.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

QString absoluteName(const QString &name, const QDir &folder)
{
    QString path = QDir::fromNativeSeparators(name);
#ifndef Q_OS_WIN
    if (path == u"~" || path.startsWith(u"~/"))
        path.replace(0, 1, QDir::homePath());
#endif
    return QDir::cleanPath(folder.absoluteFilePath(path));
}

} // namespace

QStringList filesNamedIn(const QString &text, const QDir &folder)
{
    QStringList files;
    // Even pieces lie outside quotes, odd ones inside; a quote left open runs to the end.
    const QStringList pieces = text.split(u'"');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString name = i % 2 == 0 ? pieces[i].trimmed() : pieces[i];
        if (!name.isEmpty())
            files.append(absoluteName(name, folder));
    }
    return files;
}
