#pragma once

#include <QStringList>
#include <QSysInfo>

class QMimeData;

// The media files that a drag carries, as local paths in the drag's order; none means the drag is
// refused. Only files count: text, web and other remote addresses do not, nor does a folder, whatever
// its name. A file address names this machine when its host is empty, "localhost" or hostName; on
// Windows another host is a network share (\\host\share\...), elsewhere it is another machine.
QStringList droppedMediaFiles(const QMimeData &data, const QString &hostName = QSysInfo::machineHostName());
