// The undo line: --set with the old bytes in hex and the file's name quoted for the shell.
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

}  // namespace

std::optional<std::string> UndoLine::quoted(std::string_view name, CommandShell shell) {
  if (!pastesWhole(name) || name.empty()) return std::nullopt;
  bool plain = true;
  for (const char c : name) plain = plain && isPlain(c);
  if (plain) return std::string(name);
  if (shell == CommandShell::Cmd) {
    if (name.find('"') != std::string_view::npos) return std::nullopt;
    return "\"" + std::string(name) + "\"";
  }
  // Inside single quotes nothing is special but the quote itself, which closes, is escaped and
  // reopens.
  std::string text = "'";
  for (const char c : name) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

std::optional<std::string> UndoLine::text(std::string_view hostPath, long creature,
                                          const std::array<std::uint8_t, 8>& before,
                                          CommandShell shell) {
  const auto name = quoted(hostPath, shell);
  if (!name) return std::nullopt;
  // A name that starts like an option is ended off from the options.
  std::string line = "undo: tindre --set " + std::string(hostPath.starts_with('-') ? "-- " : "") +
                     *name + " " + std::to_string(creature);
  for (const std::uint8_t byte : before) line += " 0x" + HexText::byte(byte);
  return line + "\n";
}

}  // namespace tindre
