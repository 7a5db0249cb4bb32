// The button and attachment name tables: every name a recording writes reads back
// as the same button, and the documents written by hand (README, manual page)
// name the same options, buttons, attachments, --scale range and keys as the program takes.
#include "entry/entry.h"
#include "input/input_map.h"
#include "input/names.h"
#include "input/script.h"

#include <gtest/gtest.h>
#include <wiiuse/wpad.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// The manual page's running text: font requests (.B, .BR ...) give their words
// unquoted, \- is a dash, and the punctuation that .BR sets beside a word closes
// up again.
std::string ManText(const std::string& page) {
  std::istringstream lines(page);
  std::string text;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with('.')) {
      const size_t space = line.find(' ');
      line = space == std::string::npos ? std::string{} : line.substr(space + 1);
      std::erase(line, '"');
    }
    for (size_t at = 0; (at = line.find("\\-", at)) != std::string::npos;) {
      line.erase(at, 1);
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
  if (closed.ends_with(' ')) {
    closed.pop_back();
  }
  return closed;
}

struct Option {
  std::string shortName; // "-h", or empty
  std::string name;      // "--sd"
  std::string value;     // "DIR", or empty
};

// The options as --help lists them, one a line: "  [-h, ]--name [VALUE]  what it does".
std::vector<Option> HelpOptions() {
  std::istringstream lines(host::HostUsage());
  std::vector<Option> options;
  std::string line;
  while (std::getline(lines, line) && line != "Options:") {
  }
  while (std::getline(lines, line) && !line.empty()) {
    std::istringstream words(line);
    Option option;
    words >> option.name;
    if (!option.name.starts_with("--")) {
      option.shortName = option.name.substr(0, option.name.size() - 1); // "-h,"
      words >> option.name;
    }
    // A value name is upper case; the help text after it is not.
    if (std::string word; words >> word && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos) {
      option.value = word;
    }
    options.push_back(option);
  }
  return options;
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

// What the document tests below read the help for.
TEST(Documents, TheHelpListsOneOptionALine) {
  const std::vector<Option> options = HelpOptions();
  ASSERT_GE(options.size(), 2u);
  EXPECT_EQ(options.front().name, "--sd");
  EXPECT_EQ(options.front().value, "DIR");
  EXPECT_EQ(options.back().shortName, "-V");
  EXPECT_EQ(options.back().name, "--version");
  EXPECT_EQ(options.back().value, "");
}

// The first word of each item of a list "a X, b Y, c. " (what follows the list's
// end `stop` is not read).
std::vector<std::string> FirstWords(const std::string& list, std::string_view stop) {
  std::vector<std::string> words;
  std::istringstream items(list.substr(0, list.find(stop)));
  for (std::string item; std::getline(items, item, ',');) {
    std::istringstream(item) >> item;
    words.push_back(item);
  }
  return words;
}

TEST(Documents, TheHelpAndTheReadmeListEveryScriptVerb) {
  const std::vector<std::string_view> verbs = host::ScriptVerbs();
  const std::vector<std::string> expected(verbs.begin(), verbs.end());
  const std::string help = Squeezed(host::HostUsage());
  const size_t helpVerbs = help.find("Verbs: ");
  ASSERT_NE(helpVerbs, std::string::npos);
  EXPECT_EQ(FirstWords(help.substr(helpVerbs + 7), ". "), expected) << "--help's verbs";

  // README.md's table under "Input scripts": | `point X Y` | what it does |, and two
  // verbs in a row as | `press NAME...` / `release NAME...` |.
  std::istringstream readme(ReadSource("README.md"));
  std::vector<std::string> verbRows;
  bool isInScripts = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("## ")) {
      isInScripts = line == "## Input scripts";
    }
    if (!isInScripts || !line.starts_with("| `")) {
      continue;
    }
    std::string cell = line.substr(2, line.find(" |", 2) - 2);
    std::erase(cell, '`');
    for (size_t start = 0; start != std::string::npos;) {
      const size_t slash = cell.find(" / ", start);
      std::string verb;
      std::istringstream(cell.substr(start, slash - start)) >> verb;
      verbRows.push_back(verb);
      start = slash == std::string::npos ? slash : slash + 3;
    }
  }
  EXPECT_EQ(verbRows, expected) << "README.md's table of verbs";
}

TEST(Documents, TheReadmeNamesWhatTheProgramTakes) {
  const std::string readme = Squeezed(ReadSource("README.md"));
  ASSERT_FALSE(readme.empty());
  std::string synopsis = "plinkhaven";
  for (const Option& option : HelpOptions()) {
    synopsis += " [" + (option.shortName.empty() ? "" : option.shortName + "|") + option.name +
                (option.value.empty() ? "" : " " + option.value) + "]";
  }
  EXPECT_NE(readme.find(synopsis), std::string::npos) << "README.md's command line should say: " << synopsis;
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
  const std::string source = ReadSource("docs/plinkhaven.6");
  const std::string page = ManText(source);
  ASSERT_FALSE(page.empty());
  // The synopsis: the options in one usage, each short form in a usage of its own.
  std::string synopsis = "plinkhaven";
  std::string shortForms;
  for (const Option& option : HelpOptions()) {
    if (!option.shortName.empty()) {
      shortForms += " plinkhaven " + option.shortName + " | " + option.name;
    } else {
      synopsis += " [ " + option.name + (option.value.empty() ? "" : " " + option.value) + " ]";
    }
  }
  synopsis += shortForms;
  EXPECT_NE(page.find("SYNOPSIS " + synopsis + " DESCRIPTION"), std::string::npos)
      << "docs/plinkhaven.6's synopsis should say: " << synopsis;
  // OPTIONS: one entry an option, in the help's order, each the line after a .TP.
  std::vector<std::string> entries;
  std::vector<std::string> expected;
  std::istringstream lines(source);
  bool isInOptions = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".SH")) {
      isInOptions = line == ".SH OPTIONS";
    } else if (isInOptions && line == ".TP" && std::getline(lines, line)) {
      entries.push_back(ManText(line));
    }
  }
  for (const Option& option : HelpOptions()) {
    expected.push_back((option.shortName.empty() ? "" : option.shortName + ", ") + option.name +
                       (option.value.empty() ? "" : " " + option.value));
  }
  EXPECT_EQ(entries, expected) << "docs/plinkhaven.6's OPTIONS";
  const std::string attachments = "plugged in at the start: " + AttachmentChoices(", ", " or ") + ".";
  EXPECT_NE(page.find(attachments), std::string::npos) << "docs/plinkhaven.6 should say: " << attachments;
  const std::string scale = "(1 to " + std::to_string(host::kMaxScale) + ";";
  EXPECT_NE(page.find(scale), std::string::npos) << "docs/plinkhaven.6 should say: " << scale;
}

// The part of `text` from the line `heading` up to the next line that starts with `next`.
std::string Section(const std::string& text, const std::string& heading, const std::string& next) {
  const size_t from = text.find("\n" + heading + "\n");
  if (from == std::string::npos) {
    return {};
  }
  const size_t to = text.find("\n" + next, from + heading.size() + 2);
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Whether `word` stands in `text` with no letter or digit straight before or after it.
bool HasWord(const std::string& text, const std::string& word) {
  const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool isStart = at == 0 || !isWordChar(text[at - 1]);
    const bool isEnd = at + word.size() == text.size() || !isWordChar(text[at + word.size()]);
    if (isStart && isEnd) {
      return true;
    }
  }
  return false;
}

// Every key the window and the page bind is named in the three places a player
// reads the controls: --help, README.md's "Controls" and the manual page's
// CONTROLS. The one-character keys (+, 1, M) can only be found as words, which
// is a weak check; the named keys (keypad -, Backspace, F12) are found for sure.
TEST(Documents, EveryBoundKeyIsNamedInTheHelpTheReadmeAndTheManualPage) {
  using host::input::Key;
  // How the documents write each key; a key bound without an entry here fails below.
  const std::map<Key, std::vector<std::string>> spellings = {
      {Key::Escape, {"Escape", "Esc"}},
      {Key::Backspace, {"Backspace"}},
      {Key::Enter, {"Alt+Enter"}},
      {Key::KeypadEnter, {"Alt+Enter"}},
      {Key::Space, {"Space"}},
      {Key::Up, {"arrow keys"}},
      {Key::Down, {"arrow keys"}},
      {Key::Left, {"arrow keys"}},
      {Key::Right, {"arrow keys"}},
      {Key::Plus, {"+"}},
      {Key::Equals, {"="}},
      {Key::KeypadPlus, {"keypad +"}},
      {Key::Minus, {"-"}},
      {Key::KeypadMinus, {"keypad -"}},
      {Key::One, {"1"}},
      {Key::Two, {"2"}},
      {Key::Q, {"Q"}},
      {Key::E, {"E"}},
      {Key::M, {"M"}},
      {Key::F11, {"F11"}},
      {Key::F12, {"F12"}},
  };
  const std::map<std::string, std::string> documents = {
      {"--help", Squeezed(host::input::ControlsHelp())},
      {"README.md", Squeezed(Section(ReadSource("README.md"), "## Controls", "## "))},
      {"docs/plinkhaven.6", ManText(Section(ReadSource("docs/plinkhaven.6"), ".SH CONTROLS", ".SH "))},
  };
  for (const auto& [name, text] : documents) {
    ASSERT_GT(text.size(), 200u) << name << ": no controls found";
  }
  for (const host::input::KeyBinding& binding : host::input::KeyBindings()) {
    const auto known = spellings.find(binding.key);
    ASSERT_NE(known, spellings.end()) << "key " << static_cast<int>(binding.key)
                                      << " is bound: say here how the documents name it, and name it there";
    for (const auto& [name, text] : documents) {
      bool isNamed = false;
      for (const std::string& spelling : known->second) {
        isNamed = isNamed || HasWord(text, spelling);
      }
      EXPECT_TRUE(isNamed) << name << " does not name the key " << known->second.front();
    }
  }
}

} // namespace
