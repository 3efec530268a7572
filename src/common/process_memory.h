#pragma once
// How the process takes and keeps its memory.

namespace tq {

// Where the system backs memory with large (2 MB) pages only for memory that asks for
// them, starts this program again, once, with the C library told to ask for them for
// its heaps. A stage touches tens of megabytes of fresh buffers; with 4 KB pages every
// page costs a fault on first touch, and on a virtual machine a fault is dear (a
// week's stages spend more time in faults than in computing). The restarted program
// gets the environment it was started with back, so nothing it starts inherits the
// setting. Returns at once where there is nothing to gain: large pages always on or
// never, the setting already chosen by the user, a C library without it, the program
// built with sanitizers, or the restart failing. Called first thing in each program,
// with main's own argv.
void useLargePagesForTheHeap(char** argv);

// Keeps freed memory, large blocks included, in the process for the next buffers
// instead of handing it back to the system at once: a stage reads and builds whole
// files one after another, and every block fetched anew from the system costs a page
// fault per page on first touch. Called once, first thing in each program.
void keepFreedMemoryForReuse();

} // namespace tq
