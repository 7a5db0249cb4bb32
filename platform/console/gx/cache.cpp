// Data-cache write-back on the host. Memory is coherent, so the only effect is
// the one the graphics processor can see: texture memory in the flushed range is
// marked as changed, and the next GX_InvalidateTexAll makes the texture cache
// read it afresh. Depends on the texture cache (gx_internal.h).
#include "ogc/cache.h"

#include "console/gx/gx_internal.h"

void DCFlushRange(void* startaddress, u32 len) {
  host::gx::NoteMemoryFlushed(startaddress, len);
}
