#pragma once

#include <QByteArray>
#include <QString>

// Writes contents to the file path whole or not at all: into a temporary file beside it, which
// then takes the file's place, so that a failure (a full disk, a folder that may not be written)
// leaves no partly written file, and a file already there as it was. Returns the reason it
// failed in the system's words, or an empty string once the file is written.
QString writeWholeFile(const QString &path, const QByteArray &contents);
