// Color is a header-only value record; this file keeps the module's usual pair of
// files so that every text module has a translation unit of its own.
#include "ftColor.h"

static_assert(sizeof(Color) == 3, "a colour is three bytes: red, green, blue");
