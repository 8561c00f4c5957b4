#pragma once

#include <string>

// A program started for a run (the game, the development server, by
// run.sh) ends with the process that started it, however that one ends:
// killed with SIGKILL it runs no trap that could end what it started, and
// the program would go on holding its port, its store and its window.
//
// endWithParent asks the kernel to send this process SIGTERM once its
// parent ends (the parent's only thread: a shell), which the program takes
// as any stop and ends as it ends then. It answers false when `parentPid`
// is not the parent (any more): the parent ended before the watch was
// taken, or the program was started through another process (a subshell),
// which the watch would follow instead; the caller ends at once then.
bool endWithParent(long parentPid);

// Reads the process id of an --end-with-parent option: plain digits naming
// a number above 1 (0 and 1 would name no parent a run can have); false for
// anything else. A script passes its own id as the shell prints it, so a
// sign or a space before the digits is a slip of the caller's, refused
// rather than read past.
bool readParentPid(const char* text, long& pid);

// Why `text` is refused as the value of --end-with-parent, in the words the
// game and the development server both use, the value shown as the
// terminal shows it (terminalText); `program` is what the process named
// starts ("the game").
std::string parentPidRefusal(const char* text, const char* program);

// Why the process `pid` that --end-with-parent named is refused once the
// watch finds it is not the parent (endWithParent answered false), in the
// same words for both programs.
std::string parentGoneRefusal(long pid, const char* program);
