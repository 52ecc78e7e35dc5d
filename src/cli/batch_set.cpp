// The batch form: every value checked first, then each byte written with its own positioned write.
#include "cli/batch_set.h"

#include "cli/record_edits.h"
#include "console/entry_scanner.h"
#include "console/typed_value.h"
#include "runtime/exit_status.h"
#include "runtime/message_catalogue.h"
#include "runtime/run_time_error.h"
#include "text/message_text.h"
#include "text/standard_streams.h"

namespace tindre::cli {

using text::complain;

namespace {

constexpr std::string_view keepByte = "=";
constexpr std::string_view creaturesFromOne = "creatures are numbered from 1";

// The whole argument as one number item of the kind, as line entry reads a typed line; an empty
// one is refused with the hint for its place.
template <typename T>
std::variant<T, std::string> wholeNumber(std::string_view typed, ItemKind kind,
                                         std::string_view emptyHint) {
  // Nothing but spaces counts as empty, whether the argument is "" or "  ", and is answered here
  // so that the caller's hint is shown and the scanner is not asked.
  if (typed.find_first_not_of(' ') == std::string_view::npos) {
    return "empty (" + std::string(emptyHint) + ")";
  }
  try {
    const ScannedNumber number = EntryScanner::scanNumber(typed, 0, kind);
    // The scan may stop early; only spaces may stand between its stopping place and the end, or
    // the whole argument is refused.
    if (typed.find_first_not_of(' ', number.next) != std::string_view::npos) {
      return std::string(*MessageCatalogue::textOf(message::RedoFromStart));
    }
    // T has to be the type the scanner yields for this kind, or std::get throws something the
    // handler below does not catch.
    return std::get<T>(number.value);
  } catch (const RunTimeError& refusal) {
    return std::string(MessageCatalogue::messageOfError(refusal.code()));
  }
}

}  // namespace

std::variant<BatchByte, std::string> BatchSet::byteOf(std::string_view typed) {
  if (typed == keepByte) return BatchByte{};
  const TypedByte byte = TypedValue::byteOf(typed, ValueSource::CommandLine);
  if (const auto* value = std::get_if<std::uint8_t>(&byte)) return BatchByte{*value};
  // Only the Error kind falls out of the switch and uses the refusal's code; the other two return
  // their own text.
  const ValueRefusal refusal = std::get<ValueRefusal>(byte);
  switch (refusal.kind) {
    case ValueRefusal::Kind::Empty:
      return "empty (0 is written as 0, and = keeps the byte)";
    case ValueRefusal::Kind::RedoFromStart:
      return std::string(*MessageCatalogue::textOf(message::RedoFromStart));
    case ValueRefusal::Kind::Error:
      break;
  }
  return std::string(MessageCatalogue::messageOfError(refusal.code));
}

std::variant<std::int16_t, std::string> BatchSet::creatureOf(std::string_view typed) {
  auto number = wholeNumber<std::int16_t>(typed, ItemKind::Integer16, creaturesFromOne);
  // A refusal from wholeNumber skips this test and is returned as it is. 0 and negative numbers
  // are refused here; the upper bound comes from the 16-bit type.
  if (const auto* creature = std::get_if<std::int16_t>(&number); creature && *creature < 1) {
    return "sory no go (" + std::string(creaturesFromOne) + ")";
  }
  return number;
}

int BatchSet::run(const Invocation& invocation, platform::FileSystem& files,
                  platform::BackupFiles& made, const PastedCommand& undo) {
  // The creature is dereferenced unchecked: the parser accepts --set only with all ten operands.
  const auto creature = creatureOf(*invocation.creature);
  if (const auto* refusal = std::get_if<std::string>(&creature)) {
    complain("creature '" + *invocation.creature + "': " + *refusal);
    return exitStatus::failure;
  }
  RecordEdit edit{std::get<std::int16_t>(creature), {}};
  // A refusal returns from inside the loop, before RecordEdits::run is reached, so one bad value
  // leaves FILE untouched. The message counts from 0, matching V0 to V7 in the help.
  for (std::size_t k = 0; k < edit.bytes.size(); ++k) {
    auto byte = byteOf(invocation.values[k]);
    if (const auto* refusal = std::get_if<std::string>(&byte)) {
      complain("value " + std::to_string(k) + " '" + invocation.values[k] + "': " + *refusal);
      return exitStatus::failure;
    }
    edit.bytes[k] = std::get<BatchByte>(byte);
  }
  // The edit is passed as a span of one, so it has to live until the call returns.
  return RecordEdits::run({&edit, 1}, RecordEdits::settingsOf(invocation, undo), files, made);
}

}  // namespace tindre::cli
