// Typed entries: the prompt, one edited line, its conversion, and "Redo from start" until it fits.
#include "console/line_entry.h"

#include <optional>
#include <utility>

#include "console/edit_session.h"
#include "runtime/message_catalogue.h"
#include "runtime/run_time_error.h"

namespace tindre {
namespace {

EntryDescription oneItem(std::string_view prompt, ItemKind kind);
// All items of the line, or nothing when the line does not hold them; a run-time error of an
// item's conversion passes through.
std::optional<std::vector<EntryValue>> convertLine(std::string_view line,
                                                   const std::vector<ItemKind>& items);

}  // namespace

LineEntry::LineEntry(TextScreen& screen, Keyboard& keyboard)
    : screen_(screen), keyboard_(keyboard) {}

std::string LineEntry::readText(std::string_view prompt) {
  return std::get<std::string>(read(oneItem(prompt, ItemKind::Text)).front());
}

std::int16_t LineEntry::readInteger(std::string_view prompt) {
  return std::get<std::int16_t>(read(oneItem(prompt, ItemKind::Integer16)).front());
}

float LineEntry::readSingle(std::string_view prompt) {
  return std::get<float>(read(oneItem(prompt, ItemKind::Single)).front());
}

std::vector<EntryValue> LineEntry::read(const EntryDescription& entry) {
  for (;;) {
    screen_.writeText(entry.prompt);
    if (entry.questionMark) screen_.writeText("? ");
    const std::string line = editLine();
    if (!entry.stayOnLine) screen_.newLine();

    // The conversion hook: while the line is converted, a run-time error refuses the line
    // instead of ending the program.
    std::optional<std::vector<EntryValue>> values;
    std::optional<std::uint16_t> failure;
    try {
      values = convertLine(line, entry.items);
    } catch (const RunTimeError& refusal) {
      failure = refusal.code();
    }
    if (values) return std::move(*values);

    if (failure) {
      screen_.newLine();
      screen_.writeText(MessageCatalogue::messageOfError(*failure));
    }
    screen_.newLine();
    screen_.writeText(*MessageCatalogue::textOf(message::RedoFromStart));
    screen_.newLine();
  }
}

std::string LineEntry::editLine() {
  return EditSession(screen_, keyboard_, onBreak_, onLine_).run();
}

std::optional<std::vector<EntryValue>> LineEntry::valuesOf(std::string_view line,
                                                           const std::vector<ItemKind>& items) {
  try {
    return convertLine(line, items);
  } catch (const RunTimeError&) {
    return std::nullopt;  // refused by the conversion hook
  }
}

namespace {

EntryDescription oneItem(std::string_view prompt, ItemKind kind) {
  EntryDescription entry;
  entry.prompt = std::string(prompt);
  entry.items = {kind};
  return entry;
}

std::optional<std::vector<EntryValue>> convertLine(std::string_view line,
                                                   const std::vector<ItemKind>& items) {
  std::vector<EntryValue> values;
  std::size_t position = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) {
      if (position >= line.size() || line[position] != ',') return std::nullopt;
      ++position;
    }
    if (items[k] == ItemKind::Text) {
      ScannedText text = EntryScanner::scanText(line, position);
      values.emplace_back(std::move(text.value));
      position = text.next;
    } else {
      const ScannedNumber number = EntryScanner::scanNumber(line, position, items[k]);
      std::visit([&](auto value) { values.emplace_back(value); }, number.value);
      position = number.next;
    }
    position = EntryScanner::skipBlanks(line, position);
  }
  if (position != line.size()) return std::nullopt;
  return values;
}

}  // namespace

}  // namespace tindre
