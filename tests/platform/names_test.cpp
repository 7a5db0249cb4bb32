// The button and attachment name tables: every name a recording writes reads back
// as the same button, and the documents written by hand (README, manual page)
// name the same buttons, attachments and --scale range as the program takes.
#include "entry/entry.h"
#include "input/names.h"

#include <gtest/gtest.h>
#include <wiiuse/wpad.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using host::input::AttachmentChoices;
using host::input::ButtonNamesOn;

std::string ReadSource(const char* path) {
  std::ifstream in(std::string(PLINKHAVEN_SOURCE_DIR) + "/" + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs of white space as one space, so that a document may wrap its lines anywhere.
std::string Squeezed(const std::string& text) {
  std::string squeezed;
  for (const char c : text) {
    const bool isSpace = c == ' ' || c == '\n' || c == '\t';
    if (!isSpace) {
      squeezed += c;
    } else if (!squeezed.empty() && squeezed.back() != ' ') {
      squeezed += ' ';
    }
  }
  return squeezed;
}

// The manual page's running text: font requests (.B, .BR ...) give their words,
// and the punctuation that .BR sets beside a word closes up again.
std::string ManText(const std::string& page) {
  std::istringstream lines(page);
  std::string text;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with('.')) {
      const size_t space = line.find(' ');
      line = space == std::string::npos ? std::string{} : line.substr(space + 1);
    }
    text += line + "\n";
  }
  std::string closed;
  for (const char c : Squeezed(text)) {
    if ((c == ',' || c == '.' || c == ';') && closed.ends_with(' ')) {
      closed.pop_back();
    }
    closed += c;
  }
  return closed;
}

TEST(ButtonNames, EveryNameReadsBackAsItsButtonWithItsAttachment) {
  std::set<std::string_view> names;
  for (const int attachment : {WPAD_EXP_NONE, WPAD_EXP_NUNCHUK, WPAD_EXP_CLASSIC}) {
    for (const host::input::ButtonName& button : host::input::kButtonNames) {
      if (button.attachment != WPAD_EXP_NONE && button.attachment != attachment) {
        continue;
      }
      SCOPED_TRACE(button.name);
      EXPECT_EQ(host::input::ButtonNamesOf(button.bit, attachment), " " + std::string(button.name));
      names.insert(button.name);
    }
  }
  EXPECT_EQ(names.size(), host::input::kButtonNames.size()) << "two buttons share a name";
}

TEST(AttachmentNames, EveryNameReadsBackAsItsType) {
  for (const host::input::AttachmentName& attachment : host::input::kAttachmentNames) {
    EXPECT_EQ(host::input::AttachmentByName(attachment.name), attachment.type) << attachment.name;
    EXPECT_EQ(host::input::AttachmentNameOf(attachment.type), attachment.name);
  }
  EXPECT_FALSE(host::input::AttachmentByName("Nunchuk")) << "names are lower case";
  EXPECT_EQ(host::input::AttachmentNameOf(99), "");
  EXPECT_EQ(AttachmentChoices(", ", " or "), "nunchuk, classic or none");
}

TEST(Documents, TheReadmeNamesWhatTheProgramTakes) {
  const std::string readme = Squeezed(ReadSource("README.md"));
  ASSERT_FALSE(readme.empty());
  const std::string buttons = "Buttons: `" + ButtonNamesOn(WPAD_EXP_NONE) + "`, Nunchuk `" +
                              ButtonNamesOn(WPAD_EXP_NUNCHUK) + "`, Classic Controller `" +
                              ButtonNamesOn(WPAD_EXP_CLASSIC) + "`.";
  EXPECT_NE(readme.find(buttons), std::string::npos) << "README.md should say: " << buttons;
  // In the script table, where Markdown needs the bars escaped.
  const std::string attach = "`attach " + AttachmentChoices("\\|", "\\|") + "`";
  EXPECT_NE(readme.find(attach), std::string::npos) << "README.md should say: " << attach;
  const std::string option = "`--attachment " + AttachmentChoices("|", "|") + "`";
  EXPECT_NE(readme.find(option), std::string::npos) << "README.md should say: " << option;
}

TEST(Documents, TheManualPageNamesWhatTheProgramTakes) {
  const std::string page = ManText(ReadSource("docs/plinkhaven.6"));
  ASSERT_FALSE(page.empty());
  const std::string attachments = "plugged in at the start: " + AttachmentChoices(", ", " or ") + ".";
  EXPECT_NE(page.find(attachments), std::string::npos) << "docs/plinkhaven.6 should say: " << attachments;
  const std::string scale = "(1 to " + std::to_string(host::kMaxScale) + ";";
  EXPECT_NE(page.find(scale), std::string::npos) << "docs/plinkhaven.6 should say: " << scale;
}

} // namespace
