/*
 * Carries out the fake probe tool's system-dependent steps with plain POSIX calls: output writes
 * that loop until done, sleeps, whole-file reads, and forks for the child and grandchild processes
 * that some directives ask for.
 */
#include "platform.h"

#include <csignal>
#include <fstream>
#include <iterator>

#include <sys/prctl.h>
#include <unistd.h>

namespace Platform {

// Loops because write may take fewer bytes than asked; an error or a zero-byte write ends it
// quietly, and the rest is dropped.
void writeAll(int stream, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(stream, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= std::size_t(n);
    }
}

void sleepMs(long ms)
{
    ::usleep(useconds_t(ms) * 1000);
}

void sleepForever()
{
    // pause returns after each caught signal, so the loop is what keeps the process sleeping.
    for (;;)
        ::pause();
}

bool readFile(const std::string &path, std::string &contents)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

void ignoreTermination()
{
    ::signal(SIGTERM, SIG_IGN);
}

bool startChild()
{
    // Under confinement fork fails, which is reported as false with errno left set for the caller.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGTERM, SIG_IGN);
        sleepForever();
    }
    return pid > 0;
}

bool startGrandchild(long lingerMs)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        sleepMs(lingerMs);
        ::_exit(0);
    }
    return pid > 0;
}

void crash()
{
    // A segmentation fault, as a parser's would be, but without a core dump.
    ::prctl(PR_SET_DUMPABLE, 0);
    ::signal(SIGSEGV, SIG_DFL);
    ::raise(SIGSEGV);
    // cppcheck-suppress unreachableCode ; raise() returns where the signal is blocked
    sleepForever();
}

void closeOutput()
{
    ::close(1);
    ::close(2);
}

} // namespace Platform
