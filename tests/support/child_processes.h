#pragma once
// Several processes at the same work at once, for what must hold when two
// programs write the same file at the same moment; and a test that needs a
// process of its own.

#include <functional>
#include <string>

namespace vmtest {

// Forks `count` children; child i runs `work(i)` and exits at once (no
// destructors, no flushes) with what it returns, the failures it counted.
// Waits for them all. A fork that fails or a child that does not exit fails
// the test fatally; each child that counted failures fails it, saying `what`.
void runInChildren(int count, const std::function<int(int)>& work, const char* what);

// For a test that changes what a process can do only once (a library
// refused before its first use, a window system the GL driver stays
// connected to) or needs what a process does only once still undone (a
// font looked up): the tests of an executable share one
// process, so the running test is run again alone in a new process of the
// same executable. There it returns true and the test goes on; here it
// returns false once that process has run, its failures and leaks failing
// this test. A test starts with `if (!vmtest::inProcessOfItsOwn()) return;`.
bool inProcessOfItsOwn();

// Runs `command` with /bin/sh and returns its exit status (-1 when it did
// not exit). The GL driver's library that the tests' processes load at
// start is left out of its environment: a command-line tool draws nothing,
// and loading that library took most of a tool's start.
int runCommand(const std::string& command);

}  // namespace vmtest
