#pragma once

#include <QString>

// Where the installed probe tool lives. On Linux it is clientinfo in the folder that the build
// worked out from the install folders, relative to the executable's (../libexec/quorvel by
// default), the same in the build tree and after installation; on Windows it is the Windows
// directory followed by \quorvel\clientinfo.exe.
QString probeToolPath();
