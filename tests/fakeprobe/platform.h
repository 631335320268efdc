#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the fake probe tool does that each system does its own way. Where a system cannot fork,
// the processes the tool leaves are further starts of the tool's own program, as
// "fakeprobe --sleep MS" (MS -1 for ever).
namespace Platform {

// Stream 1 is standard output, 2 standard error.
void writeAll(int stream, const char *data, std::size_t size);
void sleepMs(long ms);
[[noreturn]] void sleepForever();

// The whole file, or false when it cannot be read. Paths are UTF-8 on Windows, the file system's
// bytes elsewhere.
bool readFile(const std::string &path, std::string &contents);

// Ignores the polite request to end (SIGTERM); Windows has none for a program without windows.
void ignoreTermination();
#ifdef _WIN32
// Starts a process of the tool's own that ignores the request to end and never ends.
void startChild();
// Starts a process that holds the tool's output open for lingerMs, and leaves it behind.
void startGrandchild(long lingerMs);
#else
// The same, each saying whether the process was started (errno says why not): the confined tool
// may start no process, and these starts fail there.
bool startChild();
bool startGrandchild(long lingerMs);
#endif
// Ends the tool as a fault would: no exit code of its own.
[[noreturn]] void crash();
void closeOutput();

#ifdef _WIN32
// The tool's arguments in UTF-8, without the program's name.
std::vector<std::string> arguments();
// What the tool inherited: the bytes standard input gave before its end ("stdin: N"), and the path
// of the file that the handle numbered handleValue stands for in this process ("handle: PATH",
// nothing after the colon when it stands for no file), and whether it runs in a job ("job: yes").
std::string describeInheritance(const std::string &handleValue);
// Adds "PID LINE" to the record beside the tool's program, which the tests read (see
// fakeprobefixture.h). Only on Windows, where the tool runs unconfined and may write; elsewhere
// the tests watch the tool from outside.
void record(const std::string &line);
#endif

} // namespace Platform
