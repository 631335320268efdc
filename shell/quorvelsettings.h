#pragma once

#include <QSettings>

// Quorvel's own settings file. It is an INI file on every system, so that it is one file to find
// or remove: ~/.config/Quorvel/Quorvel.ini on Linux, %APPDATA%\Quorvel\Quorvel.ini on Windows.
class QuorvelSettings : public QSettings
{
public:
    QuorvelSettings();
};
