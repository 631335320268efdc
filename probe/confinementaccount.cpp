/*
 * Owns a pipe: the child writes the names of its layers to writer(), and the parent drains them
 * with read().
 */
#include "confinementaccount.h"

#include <QByteArray>

#include <array>
#include <fcntl.h>
#include <unistd.h>

ConfinementAccount::ConfinementAccount()
{
    std::array<int, 2> ends{};
    // If the pipe fails, both ends stay -1, so writer() gives -1 and read() an empty list.
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_reader = ends[0];
    m_writer = ends[1];
}

ConfinementAccount::~ConfinementAccount()
{
    for (const int fd : {m_reader, m_writer}) {
        if (fd >= 0)
            ::close(fd);
    }
}

QStringList ConfinementAccount::read()
{
    // Our own writing end would keep the pipe open for good.
    if (m_writer >= 0)
        ::close(m_writer);
    m_writer = -1;
    QByteArray account;
    std::array<char, 512> buffer{};
    // The reader is non-blocking, so the loop stops at end of file or when nothing is waiting.
    for (ssize_t n; m_reader >= 0 && (n = ::read(m_reader, buffer.data(), buffer.size())) > 0;)
        account.append(buffer.data(), n);
    return QString::fromLatin1(account).split(u';', Qt::SkipEmptyParts);
}
