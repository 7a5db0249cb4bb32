// A backend around another one (the recording, a script over a window): it
// passes everything on to the inner backend; a decorator overrides what it adds to.
#pragma once

#include "host/backend.h"

#include <memory>

namespace host {

class BackendDecorator : public Backend {
public:
  explicit BackendDecorator(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}
  void PollInput(uint64_t frame) override;
  void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override;
  // The browser's backend waits for its next frame in here (see the Asyncify list).
  void WaitRetrace() override;
  void Rumble(int chan, bool isOn) override;

private:
  std::unique_ptr<Backend> inner_;
};

} // namespace host
