#pragma once
// The process-wide state of the engine and the game that a test may leave
// behind, put back as a new process has it. The tests of a folder share one
// process in a shuffled order; the test entry point calls this after each
// test, so a test that leans on what another left behind fails in any order.

namespace vmtest {

// Ends a running director, forgets the data module, the script host and its
// globals, the shared loader library's extra loaders, the provided panel
// loaders, the scene factories and the installed feature links, and puts the
// clock back on the system time.
void resetSharedState();

}  // namespace vmtest
