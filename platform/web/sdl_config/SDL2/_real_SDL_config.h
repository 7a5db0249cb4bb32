/* The web build reads only SDL's key, mouse-button and controller codes (the
   window's input tables); this stands in for the configuration header that
   Debian's SDL headers expect for the machine they were built on. */
#pragma once
#define SIZEOF_VOIDP 4
#define HAVE_STDARG_H 1
#define HAVE_STDDEF_H 1
#define HAVE_STDINT_H 1
