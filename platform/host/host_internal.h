// Private to platform/: the pieces of the host state that the console services
// share among themselves.
#pragma once

#include <cstdint>

namespace host::detail {

// The video service reports each presented frame; ends the program at the frame limit.
void NotePresented();

} // namespace host::detail
