// Lookups and lists over the button and attachment name tables.
#include "input/names.h"

#include <cstdio>

namespace host::input {

std::optional<uint32_t> ButtonByName(std::string_view name) {
  for (const ButtonName& button : kButtonNames) {
    // The match is exact, case included: "HOME" is found, "home" is not.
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
    // With the Classic Controller attached the Nunchuk's names are passed over; with anything
    // else, or nothing, the Classic Controller's are, so a shared bit then reads as the Nunchuk's.
    if ((isClassicName && attachment != WPAD_EXP_CLASSIC) || (isNunchukName && attachment == WPAD_EXP_CLASSIC)) {
      continue;
    }
    if ((bits & button.bit) != 0) {
      names += ' ';
      names += button.name;
      // Taking the bit out of the local copy keeps it from being named twice. Bits without a name
      // in the table are left out of the result.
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
      // The view points at a string literal in the table, so it stays valid after the call.
      return attachment.name;
    }
  }
  return {};
}

std::string AttachmentChoices(std::string_view separator, std::string_view lastSeparator) {
  std::string choices;
  for (size_t i = 0; i < kAttachmentNames.size(); ++i) {
    if (i > 0) {
      // With three names, i = 1 is preceded by separator and i = 2, the last, by lastSeparator.
      choices += i + 1 == kAttachmentNames.size() ? lastSeparator : separator;
    }
    choices += kAttachmentNames[i].name;
  }
  return choices;
}

std::string QuoteWord(std::string_view text) {
  // Counts bytes of the input, not of the output: 80 unprintable bytes become 320 characters.
  constexpr size_t kQuotedBytes = 80;
  std::string quoted = "'";
  for (const char c : text.substr(0, kQuotedBytes)) {
    // Where char is signed, byte 0xe9 would be negative and print as ffffffe9; unsigned it gives
    // the two digits wanted.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      quoted += c;
    } else {
      // An escape takes four characters and the terminator, which fits.
      char escaped[8] = {};
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      quoted += escaped;
    }
  }
  quoted += "'";
  // The full length tells the reader that something was cut: a word of 100 bytes ends in "(100
  // bytes, first 80 shown)".
  if (text.size() > kQuotedBytes) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) about " (" + std::string at -O3.
    quoted += " (";
    quoted += std::to_string(text.size());
    quoted += " bytes, first ";
    quoted += std::to_string(kQuotedBytes);
    quoted += " shown)";
  }
  return quoted;
}

} // namespace host::input
