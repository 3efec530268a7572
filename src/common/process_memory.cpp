#include "common/process_memory.h"

#include <cstdlib>  // names the C library: __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tq {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Large blocks come from the heap rather than from mappings of their own, and a
    // freed heap top is not given back: the next file's buffer reuses the pages.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

} // namespace tq
