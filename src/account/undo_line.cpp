// The undo line: --set with the old bytes in hex, the program and the file's name quoted for the
// shell.
#include "account/undo_line.h"

#include "text/hex_text.h"
#include "text/message_text.h"

namespace tindre {

using text::HexText;
using text::MessageText;

namespace {

// Characters no shell of the two treats specially, so a name made of them goes bare.
bool isPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-.,/+:@").find(c) != std::string_view::npos;
}

bool pastesWhole(std::string_view name) {
  return MessageText::printable(name) == name;
}

bool holdsFolder(std::string_view invokedAs, CommandShell shell) {
  const std::string_view separators = shell == CommandShell::Cmd ? "/\\:" : "/";
  return invokedAs.find_first_of(separators) != std::string_view::npos;
}

// Why the name cannot go into a pasted line as it stands; nothing when it can.
std::optional<std::string_view> whyNotQuoted(std::string_view name, CommandShell shell) {
  if (name.empty()) return "it is empty";
  if (!pastesWhole(name)) return "it holds a control code, which a pasted line would not keep";
  if (shell != CommandShell::Cmd) return std::nullopt;
  if (name.find('"') != std::string_view::npos) return "cmd cannot quote its double quote";
  // At the prompt %NAME% is the variable even inside quotes, and in a batch file any % is.
  if (name.find('%') != std::string_view::npos) return "cmd would take its % for a variable";
  return std::nullopt;
}

}  // namespace

PastedCommand PastedCommand::of(CommandShell shell, std::string_view invokedAs) {
  return {shell, holdsFolder(invokedAs, shell) ? std::string(invokedAs) : std::string("tindre")};
}

std::optional<std::string> UndoLine::quoted(std::string_view name, CommandShell shell) {
  if (whyNotQuoted(name, shell)) return std::nullopt;
  bool plain = true;
  for (const char c : name) plain = plain && isPlain(c);
  if (plain) return std::string(name);
  if (shell == CommandShell::Cmd) return "\"" + std::string(name) + "\"";
  // Inside single quotes nothing is special but the quote itself, which closes, is escaped and
  // reopens.
  std::string text = "'";
  for (const char c : name) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

std::string UndoLine::text(std::string_view hostPath, long creature,
                           const std::array<std::uint8_t, 8>& before, const PastedCommand& command,
                           bool grow) {
  if (const auto why = whyNotQuoted(command.program, command.shell)) {
    return "undo: none, for the program's name: " + std::string(*why) + "\n";
  }
  if (const auto why = whyNotQuoted(hostPath, command.shell)) {
    return "undo: none, for the file's name: " + std::string(*why) + "\n";
  }
  std::string line = "undo: " + *quoted(command.program, command.shell) + " --set ";
  if (grow) line += "--grow ";
  // A name that starts like an option is ended off from the options.
  if (hostPath.starts_with('-')) line += "-- ";
  line += *quoted(hostPath, command.shell) + " " + std::to_string(creature);
  for (const std::uint8_t byte : before) line += " 0x" + HexText::byte(byte);
  return line + "\n";
}

}  // namespace tindre
