#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// For as long as it lives, the test's own file system (heldfs, built beside the suites) mounted in
// a temporary folder: a read of heldFile() is never answered, and its reader cannot be killed
// until release() ends the file system, as with a network file system that has stopped answering.
class HeldFileSystem
{
public:
    HeldFileSystem();
    ~HeldFileSystem();

    HeldFileSystem(const HeldFileSystem &) = delete;
    HeldFileSystem &operator=(const HeldFileSystem &) = delete;

    // Why it could not be mounted; empty once it is.
    QString error() const { return m_error; }
    QString heldFile() const;
    // Waits (within a generous bound) until a read of the file is held.
    bool waitUntilHeld();
    // Ends the file system: the held reads fail, and their readers go on.
    void release();

private:
    QTemporaryDir m_mountPoint;
    QProcess m_server;
    QString m_error;
    bool m_mounted = false;
};
