/*
 * Hands each call on with its arguments unchanged; inner_ is used without a check, so it must hold
 * a backend from construction on.
 */
#include "input/decorator.h"

namespace host {

void BackendDecorator::PollInput(uint64_t frame) {
  inner_->PollInput(frame);
}

void BackendDecorator::Present(const uint8_t* rgba, int width, int height, uint64_t frame) {
  inner_->Present(rgba, width, height, frame);
}

void BackendDecorator::WaitRetrace() {
  inner_->WaitRetrace();
}

void BackendDecorator::Rumble(int chan, bool isOn) {
  inner_->Rumble(chan, isOn);
}

} // namespace host
