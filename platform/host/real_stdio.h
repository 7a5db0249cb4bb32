// Private to platform/: the C library's own file calls, past the card mapping.
// Host code (screenshots, PNG files, scripts) uses these so that its paths are
// never taken for the game's card paths once the card is mounted.
#pragma once

#include <cstdio>

extern "C" {
FILE* __real_fopen(const char* path, const char* mode);
int __real_rename(const char* from, const char* to);
int __real_remove(const char* path);
}
