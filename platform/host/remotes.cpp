// The remotes' state that backends write and WPAD_ScanPads reads.
#include "host/remotes.h"

namespace host {
namespace {

InputState input;
bool inputReady = false;

} // namespace

InputState& Input() {
  if (!inputReady) {
    ResetInput();
  }
  return input;
}

void ResetInput() {
  input = InputState{};
  input.remote[0].connected = true;
  inputReady = true;
}

} // namespace host
