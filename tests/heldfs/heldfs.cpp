// A file system for the tests, the stand-in for a network file system that has stopped answering:
// its one file, held.mp4, can be looked up and opened, but a read of it is never answered. The
// reader then waits in the kernel, where not even SIGKILL ends it, until the file system answers
// or goes. Each held read is announced with the line "held" on standard output.
//
// Usage: heldfs MOUNTPOINT   (stays in the foreground; SIGKILL ends it, and with it every held
// read, which then fails; the mount point is left for the caller to unmount)
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *HeldPath = "/held.mp4";
constexpr off_t HeldSize = 4096;

int getAttributes(const char *path, struct stat *status, fuse_file_info *)
{
    *status = {};
    if (std::strcmp(path, "/") == 0) {
        status->st_mode = S_IFDIR | 0755;
        status->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, HeldPath) != 0)
        return -ENOENT;
    status->st_mode = S_IFREG | 0444;
    status->st_nlink = 1;
    status->st_size = HeldSize;
    return 0;
}

int readFolder(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *, fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, HeldPath + 1, nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int open(const char *path, fuse_file_info *file)
{
    if (std::strcmp(path, HeldPath) != 0)
        return -ENOENT;
    // Read past the page cache: the reader waits for this answer itself, where a fatal signal does
    // not reach it, rather than for a page that a kill would stop waiting for.
    file->direct_io = 1;
    return 0;
}

int read(const char *, char *, size_t, off_t, fuse_file_info *)
{
    std::puts("held");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: heldfs MOUNTPOINT\n", stderr);
        return 2;
    }
    fuse_operations operations{};
    operations.getattr = getAttributes;
    operations.readdir = readFolder;
    operations.open = open;
    operations.read = read;
    // In the foreground, each request on a thread of its own, so that a held read holds no other.
    std::string foreground = "-f";
    std::array<char *, 4> arguments{argv[0], foreground.data(), argv[1], nullptr};
    return fuse_main(int(arguments.size()) - 1, arguments.data(), &operations, nullptr);
}
