/*
 * Copies from ours only PATH, LANG, LANGUAGE, TZ and LC_* variables, values unchanged, into a
 * fresh environment.
 */
#include "toolenvironment.h"

#include <QStringList>

QProcessEnvironment toolEnvironment(const QProcessEnvironment &ours)
{
    QProcessEnvironment kept;
    const QStringList names = ours.keys();
    for (const QString &name : names) {
        // Names match case-sensitively: LC_ALL is kept, lc_all is not.
        if (name == u"PATH" || name == u"LANG" || name == u"LANGUAGE" || name == u"TZ" || name.startsWith(u"LC_"))
            kept.insert(name, ours.value(name));
    }
    return kept;
}
