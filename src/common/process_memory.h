#pragma once
// How the process keeps its memory.

namespace tq {

// Keeps freed memory, large blocks included, in the process for the next buffers
// instead of handing it back to the system at once: a stage reads and builds whole
// files one after another, and every block fetched anew from the system costs a page
// fault per page on first touch. Called once, first thing in each program.
void keepFreedMemoryForReuse();

} // namespace tq
