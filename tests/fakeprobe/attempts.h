#pragma once

#include <string>

// What a probe tool taken over by a crafted file could try beyond printing, for the tests of its
// confinement (see fakeprobe.cpp for the acts). Linux only.

// "done" where succeeded, otherwise the name of the error in errno.
std::string outcome(bool succeeded);

// The outcome of act: "done", or the name of the error; "unknown" for an act of no known kind.
std::string attempt(const std::string &act, const std::string &file, int port, const std::string &target);

// What the tool inherited: the bytes standard input gave before its end ("stdin: N") and its open
// descriptors beyond 0, 1 and 2 ("fds: ...").
std::string describeInheritance();
