#pragma once

namespace engine {

// Sets the C heap's trim and mapping thresholds once for the process (later
// calls do nothing). Called when the application object is made, and by the
// entry point before the window exists.
//
// Why: the GL driver copies every vertex upload into a fresh heap block of the
// upload's size and frees it when the frame is done. With glibc's sliding
// thresholds the freed top of the heap is handed back to the system at the end
// of each frame and taken again at the next, and the renderer then waits on
// the page faults of memory it had a moment ago: 10,000 sprites took 33 ms a
// frame in a fresh process instead of 19.6 ms. Fixed thresholds keep up to
// 256 MB of freed heap for reuse and serve blocks below 32 MB from the heap.
//
// It also asks the kernel for huge pages over the first 32 MB of the heap:
// the buffers a software GL driver fills at the first frame (the frame and
// depth buffers, the first draw's bins) otherwise arrive one 4 KB page fault
// at a time, about 3,500 faults and 10 ms of the first frame on this kind of
// virtual machine; in 2 MB pages they are a handful.
//
// And it keeps one heap for all threads, so that what the threads that
// decode pictures ahead allocate is reused by the main thread once freed.
void ccTuneAllocator();

// Hands the freed heap the thresholds above keep back to the system, for a
// moment when much was just let go and little is drawn: the director calls it
// once a screen has made way for the next (its nodes, and the transition that
// carried it off, freed), the title once a session's caches are emptied.
// Without it a long session kept the freed blocks of every screen it had
// seen between the live ones: 266 MB after the tour's second round, 286 MB
// after its tenth, with 70 MB in use throughout.
void ccGiveBackFreedHeap();

}  // namespace engine
