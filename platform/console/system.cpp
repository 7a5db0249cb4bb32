// System calls that leave the program. Each becomes a host leave request
// (host/session.h): by default the program ends with status 0, a restart runs it
// anew; a test's leave hook may record the request and let the call return.
#include "host/session.h"

#include <gccore.h>

#include <array>

namespace {

struct ResetKind {
  s32 reset;
  host::Leave leave;
};

// Standby and the idle power-off both keep the console asleep rather than off;
// a shutdown request is taken as switching off.
constexpr std::array<ResetKind, 7> kResetKinds{{
    {SYS_RESTART, host::Leave::Restart},
    {SYS_HOTRESET, host::Leave::Restart},
    {SYS_SHUTDOWN, host::Leave::PowerOff},
    {SYS_RETURNTOMENU, host::Leave::ReturnToMenu},
    {SYS_POWEROFF, host::Leave::PowerOff},
    {SYS_POWEROFF_STANDBY, host::Leave::Standby},
    {SYS_POWEROFF_IDLE, host::Leave::Standby},
}};

} // namespace

// Returns 0 only when a leave hook let the request come back; -1 for a request
// this console does not know (nothing happens then).
s32 SYS_ResetSystem(s32 reset, u32 /*reset_code*/, s32 /*force_menu*/) {
  for (const ResetKind& kind : kResetKinds) {
    if (kind.reset == reset) {
      host::RequestLeave(kind.leave);
      return 0;
    }
  }
  return -1;
}

void WII_ReturnToMenu() {
  host::RequestLeave(host::Leave::ReturnToMenu);
}
