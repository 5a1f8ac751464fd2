#pragma once

// Handing memory freed by a large pass back to the system.

#include "core/background.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

// A large workspace's parse or write frees its buffers on many threads, and the allocator
// keeps what they freed (tens of megabytes at 100,000 jobs) for reuse by those threads only;
// given back at once, it no longer adds to what the program holds while the person works.
// On a worker: handing back a large heap takes a moment. Elsewhere the allocator decides.
inline void returnFreedMemory() {
#ifdef __GLIBC__
    workPool()->start([] { malloc_trim(0); });
#endif
}
