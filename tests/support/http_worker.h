#pragma once
// Waiting for the HTTP client's worker thread, never for a frame: tests that
// talk to a local server step frames by hand and need a reply ready before
// the frame that hands it over.

namespace vmtest {

// Waits (bounded: 30 s) until the HTTP client holds a finished transfer for
// the next frame to hand over. False when none came in time.
bool waitForHttpWorker();

}  // namespace vmtest
