#pragma once

#include <QStringList>
#include <QSysInfo>

class QMimeData;

// The local paths in a drag whose names look like media files, in the drag's order: what decides
// whether a drag is taken, from the names alone, without looking at the file system. Only files on
// this machine count: text, web and other remote addresses do not. A file address names this
// machine when its host is empty, "localhost" or hostName; on Windows another host is a network
// share (\\host\share\...), elsewhere it is another machine.
QStringList droppedMediaNames(const QMimeData &data, const QString &hostName = QSysInfo::machineHostName());

// The media files that a drop carries: droppedMediaNames() without folders, whatever their names,
// which it looks up; none means the drop is refused.
QStringList droppedMediaFiles(const QMimeData &data, const QString &hostName = QSysInfo::machineHostName());
