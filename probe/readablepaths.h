#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstddef>

// What the confined tool may read besides the system's programs and libraries, decided in the
// parent from the file system and the user's account. Plain functions: nothing here starts a
// process or confines one.

// The canonical form of path, or its cleaned form where it does not exist.
QString canonicalOrClean(const QString &path);

// The home folder that the password database names for the account uid, canonical; empty where
// it names none. Entries larger than bufferSize bytes (an account from LDAP or SSSD may bring
// long lists) are asked for again with a larger buffer.
QString accountHomeFolder(uid_t uid, std::size_t bufferSize = 4096);

// The user's home folders: the one that $HOME names and the one in the password database, which
// differ where HOME is unset, empty or set to another folder. Canonical; either one counts.
QStringList homeFolders();

// Whether the tool may read the folder of the file it probes (playlists, image sequences and
// subtitles beside a video need it). Not a home folder, nor a folder that holds one, nor a
// temporary folder that every program shares (temp, /tmp, /var/tmp, /dev/shm), nor a hidden
// folder or one inside it: there programs keep keys, passwords and cookies; nor a folder of the
// kernel's and the system's devices and state (/dev, /proc, /sys, /run). Paths are canonical.
bool mediaFolderMayBeRead(const QString &folder, const QStringList &homes, const QString &temp);

// Beneath folder, the fewest paths under which every file and folder may be read by every user:
// what the tool may read of the system's settings, also when it runs as root, whose own files
// there (/etc/shadow, /etc/sudoers, the host keys) other users cannot read. Links are left out:
// what they lead to is judged where it lies.
QStringList readableByEveryone(const QString &folder);

// The files of a media folder that the tool may read, by their paths in it: those in the folder
// and in its subfolders (a playlist's segments often lie in one), none hidden and none in a hidden
// folder, links left out, at most limit of them, in no particular order. The folder is read only
// as far as it takes to find them.
QStringList readableFolderFiles(const QString &folder, int limit);

// The paths as the system names them, each ended by a NUL: a list that the child walks without
// allocating.
QByteArray joinedPaths(const QStringList &paths);
