// The names a person writes for the remotes' buttons and attachments: in input
// scripts and recordings, in --attachment, in the page's on-screen controls and
// in the help and documents that list them. One table each, so that the parser,
// the recorder, the options and the help cannot disagree (the tests hold the
// README and the manual page to them too).
//
// No state, no backend headers.
#pragma once

#include <wiiuse/wpad.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::input {

struct ButtonName {
  std::string_view name;
  uint32_t bit;
  int attachment; // WPAD_EXP_NONE: the remote's own button; else the attachment that has it
};

// Upper case, in the order the help lists them. The Nunchuk's and the Classic
// Controller's bits overlap; a button counts only while its attachment is on.
inline constexpr std::array<ButtonName, 28> kButtonNames{{
    {"A", WPAD_BUTTON_A, WPAD_EXP_NONE},
    {"B", WPAD_BUTTON_B, WPAD_EXP_NONE},
    {"ONE", WPAD_BUTTON_1, WPAD_EXP_NONE},
    {"TWO", WPAD_BUTTON_2, WPAD_EXP_NONE},
    {"PLUS", WPAD_BUTTON_PLUS, WPAD_EXP_NONE},
    {"MINUS", WPAD_BUTTON_MINUS, WPAD_EXP_NONE},
    {"HOME", WPAD_BUTTON_HOME, WPAD_EXP_NONE},
    {"UP", WPAD_BUTTON_UP, WPAD_EXP_NONE},
    {"DOWN", WPAD_BUTTON_DOWN, WPAD_EXP_NONE},
    {"LEFT", WPAD_BUTTON_LEFT, WPAD_EXP_NONE},
    {"RIGHT", WPAD_BUTTON_RIGHT, WPAD_EXP_NONE},
    {"Z", WPAD_NUNCHUK_BUTTON_Z, WPAD_EXP_NUNCHUK},
    {"C", WPAD_NUNCHUK_BUTTON_C, WPAD_EXP_NUNCHUK},
    {"CL_A", WPAD_CLASSIC_BUTTON_A, WPAD_EXP_CLASSIC},
    {"CL_B", WPAD_CLASSIC_BUTTON_B, WPAD_EXP_CLASSIC},
    {"CL_X", WPAD_CLASSIC_BUTTON_X, WPAD_EXP_CLASSIC},
    {"CL_Y", WPAD_CLASSIC_BUTTON_Y, WPAD_EXP_CLASSIC},
    {"CL_PLUS", WPAD_CLASSIC_BUTTON_PLUS, WPAD_EXP_CLASSIC},
    {"CL_MINUS", WPAD_CLASSIC_BUTTON_MINUS, WPAD_EXP_CLASSIC},
    {"CL_HOME", WPAD_CLASSIC_BUTTON_HOME, WPAD_EXP_CLASSIC},
    {"CL_UP", WPAD_CLASSIC_BUTTON_UP, WPAD_EXP_CLASSIC},
    {"CL_DOWN", WPAD_CLASSIC_BUTTON_DOWN, WPAD_EXP_CLASSIC},
    {"CL_LEFT", WPAD_CLASSIC_BUTTON_LEFT, WPAD_EXP_CLASSIC},
    {"CL_RIGHT", WPAD_CLASSIC_BUTTON_RIGHT, WPAD_EXP_CLASSIC},
    {"CL_ZL", WPAD_CLASSIC_BUTTON_ZL, WPAD_EXP_CLASSIC},
    {"CL_ZR", WPAD_CLASSIC_BUTTON_ZR, WPAD_EXP_CLASSIC},
    {"CL_L", WPAD_CLASSIC_BUTTON_FULL_L, WPAD_EXP_CLASSIC},
    {"CL_R", WPAD_CLASSIC_BUTTON_FULL_R, WPAD_EXP_CLASSIC},
}};

struct AttachmentName {
  std::string_view name;
  int type; // WPAD_EXP_*
};

// In the order the help lists them.
inline constexpr std::array<AttachmentName, 3> kAttachmentNames{{
    {"nunchuk", WPAD_EXP_NUNCHUK},
    {"classic", WPAD_EXP_CLASSIC},
    {"none", WPAD_EXP_NONE},
}};

// The button bit of a name ("A", "CL_ZL" ...), or nothing.
std::optional<uint32_t> ButtonByName(std::string_view name);
// The names of the buttons on `attachment` (WPAD_EXP_NONE: the remote's own),
// in table order, one space apart: "Z C".
std::string ButtonNamesOn(int attachment);
// The names of `bits` as a recording writes them, each after a space (" A B").
// A bit the Nunchuk and the Classic Controller share is named as `attachment` has it.
std::string ButtonNamesOf(uint32_t bits, int attachment);

// The attachment (WPAD_EXP_*) of a name ("nunchuk" ...), or nothing.
std::optional<int> AttachmentByName(std::string_view name);
// The name of an attachment type; "" for one not in the table.
std::string_view AttachmentNameOf(int type);
// Every attachment name, for help and messages: with (", ", " or ") "nunchuk,
// classic or none", with ("|", "|") "nunchuk|classic|none".
std::string AttachmentChoices(std::string_view separator, std::string_view lastSeparator);

// A word of the player's (a script's, the command line's) as a message shows it,
// in quotes: at most 80 bytes of it, with the bytes that are not printable as \xNN,
// so that a huge or binary word cannot flood the terminal.
std::string QuoteWord(std::string_view text);

} // namespace host::input
