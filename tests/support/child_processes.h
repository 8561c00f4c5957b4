#pragma once
// Several processes at the same work at once, for what must hold when two
// programs write the same file at the same moment.

#include <functional>

namespace vmtest {

// Forks `count` children; child i runs `work(i)` and exits at once (no
// destructors, no flushes) with what it returns, the failures it counted.
// Waits for them all. A fork that fails or a child that does not exit fails
// the test fatally; each child that counted failures fails it, saying `what`.
void runInChildren(int count, const std::function<int(int)>& work, const char* what);

}  // namespace vmtest
