/*
 * Builds the open dialog's filter string from the two extension lists, splits such a string into
 * the entries Qt's file dialog takes, and tests a dropped name against the same lists. The filter
 * mediaOpenFilter makes has the form nameFiltersFromFilter reads.
 */
#include "mediapatterns.h"

#include <QCoreApplication>

#include <algorithm>

QString mediaOpenFilter()
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("MediaPatterns", text); };
    // Each list already ends with a semicolon, so the two join into one run of patterns; the
    // closing '|' after "*" leaves an empty last piece.
    return tr("All Audio and Video Files") + u'|' + AudioExtensionList + VideoExtensionList + u'|' + tr("Audio Files")
        + u'|' + AudioExtensionList + u'|' + tr("Video Files") + u'|' + VideoExtensionList + u'|' + tr("All Files")
        + u"|*|";
}

bool isMediaFileName(QStringView name)
{
    const auto isDelimiter = [](QChar c) { return c == u'.' || c == u'/' || c == u'\\' || c == u':'; };
    const auto delimiter = std::find_if(name.rbegin(), name.rend(), isDelimiter);
    if (delimiter == name.rend() || *delimiter != u'.')
        return false;
    // The distance from rbegin counts the characters after the full stop, and the extra one keeps
    // the stop itself: "clip.mp3" gives ".mp3", then ".MP3", found inside "*.MP3;".
    QString extension = name.last(delimiter - name.rbegin() + 1).toString();
    // Only a to z are raised, so that no other letter (a dotless ı, say) becomes a match.
    for (QChar &c : extension) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return AudioExtensionList.contains(extension) || VideoExtensionList.contains(extension);
}

QStringList nameFiltersFromFilter(QStringView filter)
{
    QStringList nameFilters;
    const auto pieces = filter.split(u'|');
    // Pieces are read as description, patterns pairs; an unpaired last piece, such as the empty
    // one after the final '|', is skipped.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        QStringList patterns;
        for (QStringView pattern : pieces[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns.append(pattern.toString());
        // A pair whose patterns are all empty adds no entry.
        if (!patterns.isEmpty())
            nameFilters.append(pieces[i] + u" (" + patterns.join(u' ') + u')');
    }
    return nameFilters;
}
