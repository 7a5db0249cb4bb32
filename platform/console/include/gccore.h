// The console's core services in one include: types, video, graphics processor,
// matrices, cache and system calls. Host implementation in platform/.
#pragma once

#include "ogc/cache.h"
#include "ogc/gctypes.h"
#include "ogc/gu.h"
#include "ogc/gx.h"
#include "ogc/system.h"
#include "ogc/video.h"
