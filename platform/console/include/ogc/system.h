// System calls that leave the program: power off, standby, restart, system menu.
//
// On the host: SYS_POWEROFF, SYS_POWEROFF_STANDBY and WII_ReturnToMenu end the
// program with status 0; SYS_RESTART starts it anew with the same arguments.
// Tests may install a hook on the host side that records the request instead and lets
// the call return, which the callers are written to survive.
#pragma once

#include "ogc/gctypes.h"

#define SYS_RESTART 0
#define SYS_HOTRESET 1
#define SYS_SHUTDOWN 2
#define SYS_RETURNTOMENU 3
#define SYS_POWEROFF 4
#define SYS_POWEROFF_STANDBY 5
#define SYS_POWEROFF_IDLE 6

s32 SYS_ResetSystem(s32 reset, u32 reset_code, s32 force_menu);
void WII_ReturnToMenu();
