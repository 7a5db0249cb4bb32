// Data-cache maintenance. The host has one coherent memory, so a flush only
// tells the graphics processor that texture memory may have changed.
#pragma once

#include "ogc/gctypes.h"

void DCFlushRange(void* startaddress, u32 len);
