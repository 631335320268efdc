/*
 * Opens the user-scope INI settings with Quorvel as both organization and application.
 */
#include "quorvelsettings.h"

using namespace Qt::StringLiterals;

QuorvelSettings::QuorvelSettings()
    : QSettings(QSettings::IniFormat, QSettings::UserScope, u"Quorvel"_s, u"Quorvel"_s)
{ }
