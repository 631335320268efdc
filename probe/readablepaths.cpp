#include "readablepaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace {

// Whether every user may read the entry (and, a folder, look inside it); links are judged where
// they lead, not here.
bool everyoneMayRead(const QFileInfo &entry)
{
    const QFile::Permissions permissions = entry.permissions();
    return permissions.testFlag(QFile::ReadOther) && (!entry.isDir() || permissions.testFlag(QFile::ExeOther));
}

// Adds to readable the entries of folder that every user may read, whole folders where all in them
// is; true, adding nothing, where the whole folder is.
bool collectReadableByEveryone(const QString &folder, QStringList &readable)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList found;
    bool all = true;
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        // A folder not all of which may be read adds what of it may.
        const bool whole =
            everyoneMayRead(entry) && (!entry.isDir() || collectReadableByEveryone(entry.filePath(), found));
        if (whole)
            found.append(entry.filePath());
        all = all && whole;
    }
    if (!all)
        readable.append(found);
    return all;
}

} // namespace

QString canonicalOrClean(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

QString accountHomeFolder(uid_t uid, std::size_t bufferSize)
{
    // getpwuid_r, as other threads may look users up too. It answers ERANGE for an entry larger
    // than the buffer, which is then asked for again with a larger one, up to a bound that no
    // account's entry comes near.
    constexpr std::size_t LargestBuffer = std::size_t(1) << 20;
    std::vector<char> buffer(std::max<std::size_t>(bufferSize, 1));
    passwd entry{};
    passwd *found = nullptr;
    int answer = 0;
    while ((answer = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < LargestBuffer)
        buffer.resize(std::min(buffer.size() * 2, LargestBuffer));
    if (answer != 0 || !found || !found->pw_dir)
        return {};
    return canonicalOrClean(QFile::decodeName(found->pw_dir));
}

QStringList homeFolders()
{
    QStringList homes{canonicalOrClean(QDir::homePath())};
    if (const QString home = accountHomeFolder(::getuid()); !home.isEmpty())
        homes.append(home);
    homes.removeDuplicates();
    return homes;
}

bool mediaFolderMayBeRead(const QString &folder, const QStringList &homes, const QString &temp)
{
    if (folder.isEmpty())
        return false;
    const QString asParent = folder.endsWith(u'/') ? folder : folder + u'/';
    if (std::any_of(homes.begin(), homes.end(),
                    [&](const QString &home) { return folder == home || home.startsWith(asParent); }))
        return false;
    if (folder == temp || folder == u"/tmp" || folder == u"/var/tmp")
        return false;
    constexpr std::array SystemStateFolders = {u"/dev", u"/proc", u"/sys", u"/run"};
    for (const QStringView system : SystemStateFolders) {
        if (folder.startsWith(system) && (folder.size() == system.size() || folder.at(system.size()) == u'/'))
            return false;
    }
    return !folder.contains(u"/.");
}

QStringList readableByEveryone(const QString &folder)
{
    QStringList readable;
    if (collectReadableByEveryone(folder, readable))
        return everyoneMayRead(QFileInfo(folder)) ? QStringList{folder} : QStringList();
    return readable;
}

QStringList readableFolderFiles(const QString &folder, int limit)
{
    // Taken in the order the file system lists them, and read no further than the limit: a folder
    // of 100,000 files is neither read whole nor sorted. QDir leaves hidden entries out unless
    // asked for them.
    constexpr QDir::Filters Entries = QDir::Files | QDir::NoSymLinks | QDir::Readable;
    QStringList files;
    // The folder's own files come first; a subfolder's fill what room they leave.
    QStringList subfolders;
    QDirIterator top(folder, Entries | QDir::Dirs | QDir::NoDotAndDotDot);
    while (files.size() < limit && top.hasNext()) {
        top.next();
        if (!top.fileInfo().isDir())
            files.append(top.fileName());
        else if (subfolders.size() < limit)
            subfolders.append(top.fileName());
    }
    for (const QString &subfolder : std::as_const(subfolders)) {
        QDirIterator inside(folder + u'/' + subfolder, Entries);
        while (files.size() < limit && inside.hasNext()) {
            inside.next();
            files.append(subfolder + u'/' + inside.fileName());
        }
    }
    return files;
}

QByteArray joinedPaths(const QStringList &paths)
{
    QByteArray joined;
    for (const QString &path : paths)
        joined += QFile::encodeName(path) + '\0';
    return joined;
}
