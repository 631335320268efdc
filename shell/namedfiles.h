#pragma once

#include <QStringList>

class QDir;

// The files that the text of a file dialog's name field names, in its order, as absolute paths:
// each name in double quotes, and each stretch of text outside quotes, trimmed (so a text without
// quotes is one name, spaces and all). A name may use the system's own separators, start with "~"
// for the home folder on Unix, and is taken relative to folder unless it is absolute.
QStringList filesNamedIn(const QString &text, const QDir &folder);
