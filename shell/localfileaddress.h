#pragma once

#include <QString>

class QUrl;

// The path by which this machine opens the file that url names, or nothing when it names none: an
// address that is no file:// address, or on Linux and macOS a file of another machine. A file
// address names this machine when its host is empty, "localhost" or hostName; on Windows another
// host is a network share (\\host\share\...), which Windows opens.
QString localPathOf(const QUrl &url, const QString &hostName);
