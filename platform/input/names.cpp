// Lookups and lists over the button and attachment name tables.
#include "input/names.h"

namespace host::input {

std::optional<uint32_t> ButtonByName(std::string_view name) {
  for (const ButtonName& button : kButtonNames) {
    if (button.name == name) {
      return button.bit;
    }
  }
  return std::nullopt;
}

std::string ButtonNamesOn(int attachment) {
  std::string names;
  for (const ButtonName& button : kButtonNames) {
    if (button.attachment == attachment) {
      if (!names.empty()) {
        names += ' ';
      }
      names += button.name;
    }
  }
  return names;
}

std::string ButtonNamesOf(uint32_t bits, int attachment) {
  std::string names;
  for (const ButtonName& button : kButtonNames) {
    // Nunchuk and Classic Controller share bits: name them as the attachment does.
    const bool isClassicName = button.attachment == WPAD_EXP_CLASSIC;
    const bool isNunchukName = button.attachment == WPAD_EXP_NUNCHUK;
    if ((isClassicName && attachment != WPAD_EXP_CLASSIC) || (isNunchukName && attachment == WPAD_EXP_CLASSIC)) {
      continue;
    }
    if ((bits & button.bit) != 0) {
      names += ' ';
      names += button.name;
      bits &= ~button.bit;
    }
  }
  return names;
}

std::optional<int> AttachmentByName(std::string_view name) {
  for (const AttachmentName& attachment : kAttachmentNames) {
    if (attachment.name == name) {
      return attachment.type;
    }
  }
  return std::nullopt;
}

std::string_view AttachmentNameOf(int type) {
  for (const AttachmentName& attachment : kAttachmentNames) {
    if (attachment.type == type) {
      return attachment.name;
    }
  }
  return {};
}

std::string AttachmentChoices(std::string_view separator, std::string_view lastSeparator) {
  std::string choices;
  for (size_t i = 0; i < kAttachmentNames.size(); ++i) {
    if (i > 0) {
      choices += i + 1 == kAttachmentNames.size() ? lastSeparator : separator;
    }
    choices += kAttachmentNames[i].name;
  }
  return choices;
}

} // namespace host::input
