// Included by every game source: the sprite engine's classes, with its namespace
// brought into scope so that game code may name them without the prefix.
// Depends on the sprite engine (sprite/); nothing else.
#pragma once

#include "gamewindow.h"
#include "image.h"
#include "sprite.h"

using namespace wsp;
