/*
 * Writes through QSaveFile and returns its errorString from the first step that fails.
 */
#include "wholefile.h"

#include <QSaveFile>

QString writeWholeFile(const QString &path, const QByteArray &contents)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short write also fails; the error is read before cancelWriting.
    if (file.write(contents) != contents.size()) {
        QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
