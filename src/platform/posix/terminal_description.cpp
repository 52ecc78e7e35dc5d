// A terminal's terminfo entry, reduced to what the display needs of it.
#include "platform/posix/terminal_description.h"

// The header declares C functions without saying so to C++.
extern "C" {
#include <unibilium.h>
}

#include <cstddef>
#include <memory>
#include <string>

namespace tindre::platform::posix {
namespace {

struct EntryDeleter {
  void operator()(unibi_term* entry) const { unibi_destroy(entry); }
};
using Entry = std::unique_ptr<unibi_term, EntryDeleter>;

bool hasString(const unibi_term* entry, unibi_string name) {
  const char* text = unibi_get_str(entry, name);
  return text != nullptr && *text != '\0';
}

// Extended capabilities (Ss, BE, RGB, Tc) have no fixed index: they are looked up by name.
bool hasExtendedString(const unibi_term* entry, std::string_view name) {
  for (std::size_t i = 0; i < unibi_count_ext_str(entry); ++i) {
    const char* text = unibi_get_ext_str(entry, i);
    if (unibi_get_ext_str_name(entry, i) == name && text != nullptr && *text != '\0') return true;
  }
  return false;
}

bool hasExtendedFlag(const unibi_term* entry, std::string_view name) {
  for (std::size_t i = 0; i < unibi_count_ext_bool(entry); ++i)
    if (unibi_get_ext_bool_name(entry, i) == name && unibi_get_ext_bool(entry, i) > 0) return true;
  return false;
}

}  // namespace

std::optional<vt::TerminalDescription> readTerminalDescription(std::string_view term) {
  // A name with a slash would be read as a path; terminfo names never have one.
  if (term.empty() || term.find('/') != std::string_view::npos) return std::nullopt;
  const Entry entry{unibi_from_term(std::string(term).c_str())};
  if (!entry) return std::nullopt;
  const unibi_term* e = entry.get();
  vt::TerminalDescription d;
  d.colours = unibi_get_num(e, unibi_max_colors);
  d.directColour = d.colours >= (1 << 24) || hasExtendedFlag(e, "RGB") ||
                   hasExtendedFlag(e, "Tc") || hasExtendedString(e, "RGB");
  d.cursorAddressing = hasString(e, unibi_cursor_address);
  d.alternateScreen = hasString(e, unibi_enter_ca_mode);
  d.scrollRegion = hasString(e, unibi_change_scroll_region);
  d.scrollUpByCount = hasString(e, unibi_parm_index);
  d.deleteInsertLine = hasString(e, unibi_delete_line) && hasString(e, unibi_insert_line);
  d.backColourErase = unibi_get_bool(e, unibi_back_color_erase) > 0;
  d.cursorVisibility = hasString(e, unibi_cursor_invisible);
  d.cursorShapes = hasExtendedString(e, "Ss");
  d.bracketedPaste = hasExtendedString(e, "BE");
  d.saveRestoreCursor = hasString(e, unibi_save_cursor) && hasString(e, unibi_restore_cursor);
  d.eraseCharacters = hasString(e, unibi_erase_chars);
  d.repeatCharacter = hasString(e, unibi_repeat_char);
  d.clipboard = hasExtendedString(e, "Ms");
  return d;
}

}  // namespace tindre::platform::posix
