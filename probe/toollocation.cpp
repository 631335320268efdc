#include "toollocation.h"

#include <QCoreApplication>
#include <QDir>

#ifdef Q_OS_WIN
#include <qt_windows.h>

namespace {

// The system's Windows folder, where the installer puts the tool. (GetWindowsDirectoryW gives a
// folder of the user's own to programs on a Remote Desktop host that are not marked as knowing
// about it.)
QString windowsDirectory()
{
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? QString::fromWCharArray(buffer, int(length)) : QString();
}

} // namespace

QString probeToolPath()
{
    return windowsDirectory() + u"\\quorvel\\clientinfo.exe";
}

#else

QString probeToolPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/" QUORVEL_TOOL_RELATIVE_DIR "/clientinfo");
}

#endif
