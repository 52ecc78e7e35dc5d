// Terminal bytes to PC key pairs: the decoder's state machine over ESC sequences, UTF-8 and paste.

#include "platform/vt/key_decoder.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "platform/vt/key_table.h"
#include "text/code_page_437.h"

namespace tindre::platform::vt {

using text::codeOfGlyph;

namespace {

using platform::Key;
using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t carriageReturn = 0x0D;
constexpr bool isLineEnd(std::uint8_t b) {
  return b == carriageReturn || b == 0x0A;
}
// What some terminals send after the CR of Enter.
constexpr bool isEnterTrail(std::uint8_t b) {
  return b == 0x0A || b == 0x00;
}
constexpr unsigned pasteStart = 200;
constexpr std::string_view pasteEnd = "\x1b[201~";

// Modifier bits as the terminal encodes them (parameter = 1 + bits).
constexpr unsigned shiftBit = 1, altBit = 2, ctrlBit = 4, metaBit = 8;

enum class Status { Incomplete, Done, Broken };
enum class PasteChange { None, Begin, End };
enum class Reply { None, KeyboardProtocol, DeviceAttributes, SixelDeviceAttributes };

constexpr std::uint8_t bell = 0x07;
constexpr std::uint8_t commandStart = '_';  // ESC _: an application program command
constexpr std::size_t commandKept = 32;     // enough of a command to read an answer's status
constexpr std::uint8_t operatingSystemStart = ']';  // ESC ]: an operating system command
// Every picture entry answered in one command, four digits a channel, with room to spare; a
// longer one is no answer of ours.
constexpr std::size_t answerKept = 1024;

// What the bytes at the front of the pending buffer make.
struct Unit {
  Status status = Status::Incomplete;
  // done: the bytes the unit takes; broken: the bytes before the one that cannot belong to it.
  std::size_t length = 0;
  std::optional<Key> key;
  PasteChange paste = PasteChange::None;
  bool shift = false;  // the sequence's modifier held Shift
  std::optional<platform::PointerReport> pointer;
  Reply reply = Reply::None;
  std::optional<CellPixels> cellPixels;
};

// Up to two numeric parameters; an empty one counts as 1.
struct Parameters {
  std::array<unsigned, 2> values{1, 1};
  std::size_t count = 0;
};

constexpr Unit incomplete() {
  return {};
}
constexpr Unit done(std::size_t length, std::optional<Key> key = std::nullopt,
                    PasteChange paste = PasteChange::None) {
  Unit unit;
  unit.status = Status::Done;
  unit.length = length;
  unit.key = key;
  unit.paste = paste;
  return unit;
}
constexpr Unit broken(std::size_t length) {
  Unit unit;
  unit.status = Status::Broken;
  unit.length = length;
  return unit;
}

constexpr bool isParameter(std::uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
constexpr bool isIntermediate(std::uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
// rxvt ends its Shift sequences with '$', which is an intermediate byte elsewhere.
constexpr bool isFinal(std::uint8_t b) {
  return (b >= 0x40 && b <= 0x7E) || b == '$';
}
constexpr bool isPrintable(std::uint8_t b) {
  return b >= 0x20 && b <= 0x7E;
}

// What settle dispatches to, and what they use, in the order they follow below.
Unit escapeUnit(Bytes b);
Unit quietEscapeUnit(Bytes b);
Unit altCharacterUnit(Bytes b);
std::optional<Key> altWithControl(std::uint8_t byte);
Unit pastedUnit(Bytes b);
Unit character(Bytes b);
Unit csiKey(Bytes b, std::size_t start, unsigned extra);
Unit linuxFunctionKey(Bytes b, std::size_t start, unsigned extra);
Unit ss3Key(Bytes b, std::size_t start, unsigned extra);
Unit scanToFinal(Bytes b, std::size_t start);
Unit mouseReport(Bytes b, std::size_t start, std::size_t length);
Unit legacyMouseReport(Bytes b, std::size_t length);
Unit pointerUnit(std::size_t length, unsigned code, bool release, unsigned column, unsigned row);
Unit withShift(Unit unit, unsigned modifiers);
Unit replyUnit(Bytes b, std::size_t start, std::size_t length);
Unit cellPixelsUnit(Bytes b, std::size_t start, std::size_t length);
Unit protocolKeyUnit(Bytes b, std::size_t start, std::size_t length, unsigned extra);
std::optional<Key> protocolKey(std::uint32_t code, unsigned modifiers);
std::optional<Parameters> parseParameters(Bytes text);
std::optional<unsigned> modifierBits(unsigned parameter);
std::optional<Key> pairOf(SequenceForm form, std::uint8_t id, unsigned modifiers);
Key byteKey(std::uint8_t byte);
std::uint8_t lowerCase(std::uint8_t c);

}  // namespace

std::chrono::milliseconds KeyDecoder::escapeTimeFrom(std::optional<std::string_view> text) {
  if (!text || text->empty() || text->size() > 5) return escapeTimeout;
  unsigned value = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') return escapeTimeout;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  const std::chrono::milliseconds time{value};
  return time <= longestEscapeTimeout ? time : escapeTimeout;
}

void KeyDecoder::add(std::uint8_t byte) {
  quiet_ = std::chrono::milliseconds{0};
  if (std::exchange(afterEnter_, false) && isEnterTrail(byte)) return;
  if (skippingOverlong_) {
    if (longAnswer_.active) noteLongAnswer(byte);
    if (isFinal(byte)) {
      skippingOverlong_ = false;
      return;
    }
    if (isParameter(byte) || isIntermediate(byte)) return;
    skippingOverlong_ = false;
  }
  if (inCommand_) {
    commandByte(byte);
    return;
  }
  if (pendingLength_ == 1 && pending_[0] == escape && !inPaste_ &&
      (byte == commandStart || (byte == operatingSystemStart && paletteAnswers_))) {
    pendingLength_ = 0;
    inCommand_ = true;
    operatingSystemCommand_ = byte == operatingSystemStart;
    commandEscape_ = false;
    commandRefused_ = false;
    command_.clear();
    return;
  }
  pending_[pendingLength_++] = byte;
  settle(false);
  // Only a sequence's parameters can grow this long: drop them and skip on to the final byte.
  if (pendingLength_ == maxPending) {
    longAnswer_ = {};
    if (pending_[0] == escape && pending_[1] == '[' && pending_[2] == '?') {
      longAnswer_.active = true;
      for (std::size_t i = 3; i < pendingLength_; ++i) noteLongAnswer(pending_[i]);
    }
    pendingLength_ = 0;
    skippingOverlong_ = true;
  }
}

void KeyDecoder::noteLongAnswer(std::uint8_t byte) {
  LongAnswer& answer = longAnswer_;
  const bool fieldEnds = byte == ';' || isFinal(byte);
  if (fieldEnds && answer.field > 0 && answer.digits == "4") answer.sixel = true;
  if (byte == ';') {
    ++answer.field;
    answer.digits.clear();
  } else if (!fieldEnds && answer.digits.size() < 4) {
    answer.digits += static_cast<char>(byte);
  }
  if (!isFinal(byte)) return;
  if (byte == 'c') {
    replies_.deviceAttributes = true;
    replies_.sixel = replies_.sixel || answer.sixel;
  }
  answer.active = false;
}

void KeyDecoder::commandByte(std::uint8_t byte) {
  if (commandEscape_) {
    if (byte != '\\') commandRefused_ = true;  // cut short, for an answer of colours
    endCommand();
    // ESC \ ends it; an ESC before anything else ends it too and starts afresh.
    if (byte != '\\') {
      add(escape);
      add(byte);
    }
    return;
  }
  if (operatingSystemCommand_ && command_.empty() && byte != '4') {
    // Typed, not answered: no answer of ours begins so (an ESC or BEL right after included).
    giveBackAltBracket();
    add(byte);
    return;
  }
  if (byte == escape) {
    commandEscape_ = true;
  } else if (byte == bell) {
    endCommand();
  } else if (command_.size() < (operatingSystemCommand_ ? answerKept : commandKept)) {
    command_ += static_cast<char>(byte);
  } else {
    commandRefused_ = true;
  }
}

void KeyDecoder::giveBackAltBracket() {
  inCommand_ = false;
  command_.clear();
  pending_[0] = escape;
  pending_[1] = operatingSystemStart;
  pendingLength_ = 2;
  settle(false);
}

void KeyDecoder::endCommand() {
  inCommand_ = false;
  if (operatingSystemCommand_) {
    if (!commandRefused_)
      if (const auto entries = parsePaletteAnswer(command_))
        for (const auto& [entry, colour] : *entries)
          replies_.palette[static_cast<std::size_t>(entry)] = colour;
    command_.clear();
    return;
  }
  const std::string_view text = command_;
  // G, the keys, and after the semicolon the status: OK, or an error's name.
  const std::size_t status = text.find(';');
  if (text.starts_with('G') && status != std::string_view::npos &&
      text.substr(status + 1).starts_with("OK"))
    replies_.kittyGraphics = true;
  command_.clear();
}

void KeyDecoder::timeout(std::chrono::milliseconds sinceLastByte) {
  quiet_ = std::max(quiet_, sinceLastByte);
  if (inCommand_ && quiet_ >= escapeTime_) {
    // One that never ended: what comes now is keys again.
    if (!operatingSystemCommand_) {
      endCommand();
    } else if (command_.empty()) {
      giveBackAltBracket();  // Alt+] typed alone
    } else {
      commandRefused_ = true;  // an answer cut short tells no colour
      endCommand();
    }
    return;
  }
  if (quiet_ >= escapeTime_) afterEnter_ = false;  // what comes now is a key of its own
  if (inPaste_) {
    if (quiet_ < pasteTimeout) return;
    inPaste_ = false;
    pendingLength_ = 0;  // the start of an end that never came
    keys_.push_back(platform::PasteEdge{false});
    return;
  }
  if (quiet_ < escapeTime_) return;
  skippingOverlong_ = false;
  settle(true);
}

std::optional<platform::Key> KeyDecoder::next() {
  while (!keys_.empty()) {
    const platform::KeyInput input = keys_.front();
    keys_.pop_front();
    if (const auto* stroke = std::get_if<platform::KeyStroke>(&input)) return stroke->key;
  }
  return std::nullopt;
}

std::optional<platform::KeyInput> KeyDecoder::nextInput() {
  if (keys_.empty()) return std::nullopt;
  const platform::KeyInput input = keys_.front();
  keys_.pop_front();
  return input;
}

std::optional<std::chrono::milliseconds> KeyDecoder::pendingDeadline() const {
  if (!waitsOnClock()) return std::nullopt;
  return escapeTime_ - std::min(quiet_, escapeTime_);
}

void KeyDecoder::clear() {
  keys_.clear();
  pendingLength_ = 0;
  inPaste_ = false;
  skippingOverlong_ = false;
  afterEnter_ = false;
  inCommand_ = false;
  command_.clear();
  quiet_ = std::chrono::milliseconds{0};
}

std::optional<platform::Key> KeyDecoder::pastedLineEnd() {
  if (std::exchange(pastedLineEndTold_, true)) return std::nullopt;
  return platform::keys::PastedLineEnd;
}

bool KeyDecoder::waitsOnClock() const {
  return skippingOverlong_ || inCommand_ ||
         (!inPaste_ && pendingLength_ > 0 && pending_[0] == escape);
}

void KeyDecoder::settle(bool quiet) {
  while (pendingLength_ > 0) {
    const Bytes bytes{pending_.data(), pendingLength_};
    Unit unit = inPaste_             ? pastedUnit(bytes)
                : bytes[0] == escape ? escapeUnit(bytes)
                                     : character(bytes);
    if (unit.status == Status::Incomplete) {
      if (!quiet || inPaste_ || bytes[0] != escape) return;
      unit = quietEscapeUnit(bytes);
    }
    if (inPaste_ && isLineEnd(bytes[0])) unit.key = pastedLineEnd();
    if (unit.key) keys_.push_back(platform::KeyStroke{*unit.key, unit.shift});
    if (unit.pointer) keys_.push_back(*unit.pointer);
    if (unit.reply == Reply::KeyboardProtocol) replies_.keyboardProtocol = true;
    if (unit.reply == Reply::DeviceAttributes || unit.reply == Reply::SixelDeviceAttributes)
      replies_.deviceAttributes = true;
    if (unit.reply == Reply::SixelDeviceAttributes) replies_.sixel = true;
    if (unit.cellPixels) replies_.cellPixels = unit.cellPixels;
    // Enter or Alt+Enter typed, not pasted.
    afterEnter_ = unit.key && !inPaste_ && bytes[unit.length - 1] == carriageReturn;
    if (unit.paste == PasteChange::Begin) {
      inPaste_ = true;
      pastedLineEndTold_ = false;
      keys_.push_back(platform::PasteEdge{true});
    }
    if (unit.paste == PasteChange::End) {
      inPaste_ = false;
      keys_.push_back(platform::PasteEdge{false});
    }
    std::copy(pending_.begin() + unit.length, pending_.begin() + pendingLength_, pending_.begin());
    pendingLength_ -= unit.length;
  }
}

namespace {

// Bytes starting with ESC, outside a paste.
Unit escapeUnit(Bytes b) {
  if (b.size() < 2) return incomplete();
  const std::uint8_t second = b[1];
  if (second == '[') return csiKey(b, 2, 0);
  if (second == 'O') return ss3Key(b, 2, 0);
  if (second == escape) {
    if (b.size() < 3) return incomplete();
    if (b[2] == '[') return csiKey(b, 3, altBit);
    if (b[2] == 'O') return ss3Key(b, 3, altBit);
    return done(1, platform::keys::Esc);  // Esc, and the second ESC starts afresh
  }
  if (isPrintable(second)) return done(2, pairOf(SequenceForm::AltCharacter, lowerCase(second), 0));
  if (second < 0x20 || second == 0x7F) return done(2, altWithControl(second));
  return altCharacterUnit(b);
}

// ESC and a UTF-8 character: Alt with a key whose place on the PC keyboard is unknown, so no
// key; but the character is taken whole, so that none of its bytes turns into another key.
Unit altCharacterUnit(Bytes b) {
  const Unit c = character(b.subspan(1));
  if (c.status == Status::Incomplete) return incomplete();
  Unit unit;
  unit.status = c.status;
  unit.length = 1 + c.length;
  return unit;
}

// ESC and a control byte: Alt with Enter, Backspace or Tab by the table, Alt with the letter for
// Ctrl with a letter (Alt wins over Ctrl), no key for the rest.
std::optional<Key> altWithControl(std::uint8_t byte) {
  if (findTerminalKey(SequenceForm::AltCharacter, byte))
    return pairOf(SequenceForm::AltCharacter, byte, 0);
  if (byte >= 1 && byte <= 26)
    return pairOf(SequenceForm::AltCharacter, static_cast<std::uint8_t>('a' + byte - 1), 0);
  return std::nullopt;
}

// A partial ESC unit once the input has gone quiet: nothing more is coming for it.
Unit quietEscapeUnit(Bytes b) {
  if (b.size() == 1) return done(1, platform::keys::Esc);
  if (b.size() == 2 && b[1] == 'O') return done(2, pairOf(SequenceForm::AltCharacter, 'o', 0));
  if (b[1] == escape && (b.size() == 2 || (b.size() == 3 && b[2] == 'O')))
    return done(1, platform::keys::Esc);
  return done(b.size());  // a sequence cut short
}

// Inside a paste only the paste's end is a sequence.
Unit pastedUnit(Bytes b) {
  if (b[0] != escape) return character(b);
  const std::size_t n = std::min(b.size(), pasteEnd.size());
  if (!std::equal(b.begin(), b.begin() + n, pasteEnd.begin())) return done(1, platform::keys::Esc);
  if (n < pasteEnd.size()) return incomplete();
  return done(n, std::nullopt, PasteChange::End);
}

// One ASCII byte or one UTF-8 character.
Unit character(Bytes b) {
  const std::uint8_t lead = b[0];
  if (lead < 0x80) return done(1, byteKey(lead));
  std::size_t length = 0;
  char32_t value = 0;
  // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
  std::uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return done(1);  // cannot start a UTF-8 character
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= b.size()) return incomplete();
    if (b[i] < (i == 1 ? low : 0x80) || b[i] > (i == 1 ? high : 0xBF)) return broken(i);
    value = value << 6 | (b[i] & 0x3F);
  }
  // A character the code page lacks is still a key the user pressed: it must be refused where it
  // is typed, not lost on the way.
  const std::optional<std::uint8_t> code = codeOfGlyph(value);
  if (!code) return done(length, platform::keys::Unrepresentable);
  if (*code == 0) return done(length);
  return done(length, Key{*code, 0});
}

// ESC [ ...; start is the index after '['. `extra` holds Alt when ESC came twice.
Unit csiKey(Bytes b, std::size_t start, unsigned extra) {
  if (start < b.size() && b[start] == '[') return linuxFunctionKey(b, start + 1, extra);
  const Unit scanned = scanToFinal(b, start);
  if (scanned.status != Status::Done) return scanned;
  const std::size_t length = scanned.length;
  const std::uint8_t final = b[length - 1];
  if (start < length && b[start] == '<' && extra == 0) return mouseReport(b, start + 1, length);
  if (final == 'M' && length == start + 1 && extra == 0) return legacyMouseReport(b, length);
  if (start < length && b[start] == '?') return replyUnit(b, start, length);
  if (final == 't') return cellPixelsUnit(b, start, length);
  if (final == 'u') return protocolKeyUnit(b, start, length, extra);
  const std::optional<Parameters> p = parseParameters(b.subspan(start, length - 1 - start));
  if (!p) return done(length);

  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (p->count == 0) return done(length);
    const unsigned number = p->values[0];
    std::optional<unsigned> bits;
    if (final == '~') {
      if (number == pasteStart && p->count == 1 && extra == 0)
        return done(length, std::nullopt, PasteChange::Begin);
      bits = modifierBits(p->count == 2 ? p->values[1] : 1);
    } else if (p->count == 1) {
      bits = final == '^' ? ctrlBit : final == '$' ? shiftBit : ctrlBit | shiftBit;
    }
    if (!bits) return done(length);
    return withShift(done(length, pairOf(SequenceForm::CsiNumber, static_cast<std::uint8_t>(number),
                                         *bits | extra)),
                     *bits);
  }
  if (p->count >= 1 && p->values[0] != 1) return done(length);
  const std::optional<unsigned> bits = modifierBits(p->count == 2 ? p->values[1] : 1);
  if (!bits) return done(length);
  // rxvt's Shift with the cursor keys: ESC [ a..d.
  const bool rxvtShift = final >= 'a' && final <= 'd';
  return withShift(done(length, pairOf(SequenceForm::CsiLetter, final, *bits | extra)),
                   *bits | (rxvtShift ? shiftBit : 0));
}

Unit linuxFunctionKey(Bytes b, std::size_t start, unsigned extra) {
  if (start >= b.size()) return incomplete();
  if (!isPrintable(b[start])) return broken(start);
  return done(start + 1, pairOf(SequenceForm::LinuxFunction, b[start], extra));
}

// ESC O ...; the modifier is the only parameter, or the second after a 1.
Unit ss3Key(Bytes b, std::size_t start, unsigned extra) {
  const Unit scanned = scanToFinal(b, start);
  if (scanned.status != Status::Done) return scanned;
  const std::size_t length = scanned.length;
  const std::uint8_t final = b[length - 1];
  const std::optional<Parameters> p = parseParameters(b.subspan(start, length - 1 - start));
  if (!p || final == '$' || (p->count == 2 && p->values[0] != 1)) return done(length);
  const std::optional<unsigned> bits = modifierBits(p->count == 0 ? 1 : p->values[p->count - 1]);
  if (!bits) return done(length);
  return withShift(done(length, pairOf(SequenceForm::Ss3Letter, final, *bits | extra)), *bits);
}

Unit withShift(Unit unit, unsigned modifiers) {
  unit.shift = unit.key && (modifiers & shiftBit);
  return unit;
}

// The three decimal fields between start and the final byte, ";" between them, each of one
// digit at least; a field stops growing once it reaches `limit`. Nothing for any other bytes.
std::optional<std::array<unsigned, 3>> threeFields(Bytes b, std::size_t start, std::size_t length,
                                                   unsigned limit) {
  std::array<unsigned, 3> values{};
  std::size_t count = 0;
  bool any = false;
  for (std::size_t i = start; i + 1 < length; ++i) {
    const std::uint8_t c = b[i];
    if (c == ';' && any && count + 1 < values.size()) {
      ++count;
      any = false;
    } else if (c >= '0' && c <= '9' && values[count] < limit) {
      values[count] = values[count] * 10 + (c - '0');
      any = true;
    } else {
      return std::nullopt;
    }
  }
  if (count != 2 || !any) return std::nullopt;
  return values;
}

// ESC [ < b ; x ; y M or m; start is the index after '<'. b's low bits are the button, 32 adds
// motion, 64 makes it the wheel; 4, 8 and 16 are modifiers, which nothing here uses.
Unit mouseReport(Bytes b, std::size_t start, std::size_t length) {
  const std::uint8_t final = b[length - 1];
  const std::optional<std::array<unsigned, 3>> values = threeFields(b, start, length, 100000);
  if (!values || (final != 'M' && final != 'm') || (*values)[1] == 0 || (*values)[2] == 0)
    return done(length);
  return pointerUnit(length, (*values)[0], final == 'm', (*values)[1], (*values)[2]);
}

// ESC [ M and three bytes, each 32 more than the button code, the column and the row: what a
// terminal that knows mouse reports but not their SGR form sends. Taken whole, so that none of
// the three bytes turns into a key.
Unit legacyMouseReport(Bytes b, std::size_t length) {
  if (b.size() < length + 3) return incomplete();
  const auto field = [&](std::size_t i) { return b[length + i] < 32 ? 0u : b[length + i] - 32u; };
  const unsigned code = field(0);
  // The button code 3 is a release, of whichever button it was.
  return pointerUnit(length + 3, (code & 3) == 3 ? code & ~3u : code, (code & 3) == 3, field(1),
                     field(2));
}

Unit pointerUnit(std::size_t length, unsigned code, bool release, unsigned column, unsigned row) {
  if (column == 0 || row == 0) return done(length);
  using Action = platform::PointerReport::Action;
  Action action = release ? Action::Release : (code & 32) ? Action::Drag : Action::Press;
  if (code & 64) {
    // The wheel has no release; 66 and 67 are a wheel turned sideways.
    if (release || (code & 2)) return done(length);
    action = (code & 1) ? Action::WheelDown : Action::WheelUp;
  }
  Unit unit = done(length);
  unit.pointer = platform::PointerReport{action, static_cast<int>(code & 3), static_cast<int>(row),
                                         static_cast<int>(column)};
  return unit;
}

// From `start` to the final byte; a byte that cannot stand in a sequence breaks it there.
Unit scanToFinal(Bytes b, std::size_t start) {
  for (std::size_t i = start; i < b.size(); ++i) {
    if (isFinal(b[i])) return done(i + 1);
    if (!isParameter(b[i]) && !isIntermediate(b[i])) return broken(i);
  }
  return incomplete();
}

// ESC [ ? ... u and ESC [ ? ... c: answers, not keys.
Unit replyUnit(Bytes b, std::size_t start, std::size_t length) {
  Unit unit = done(length);
  for (std::size_t i = start + 1; i + 1 < length; ++i)
    if (!isParameter(b[i])) return unit;
  if (b[length - 1] == 'u') unit.reply = Reply::KeyboardProtocol;
  if (b[length - 1] != 'c') return unit;
  unit.reply = Reply::DeviceAttributes;
  // The terminal's class, then its attributes, separated by semicolons; 4 is sixel graphics.
  const std::string_view fields(reinterpret_cast<const char*>(b.data()) + start + 1,
                                length - start - 2);
  std::size_t at = fields.find(';');
  while (at != std::string_view::npos) {
    const std::size_t end = fields.find(';', at + 1);
    if (fields.substr(at + 1, end == std::string_view::npos ? end : end - at - 1) == "4")
      unit.reply = Reply::SixelDeviceAttributes;
    at = end;
  }
  return unit;
}

// ESC [ 6 ; height ; width t: the cell's size in pixels, each side 1 to largestCellSide in
// decimal digits. Any other CSI ... t is a window report or a malformed one: no key either.
Unit cellPixelsUnit(Bytes b, std::size_t start, std::size_t length) {
  Unit unit = done(length);
  const std::optional<std::array<unsigned, 3>> fields =
      threeFields(b, start, length, KeyDecoder::largestCellSide + 1);
  const auto side = [](unsigned pixels) {
    return pixels >= 1 && pixels <= static_cast<unsigned>(KeyDecoder::largestCellSide);
  };
  if (!fields || (*fields)[0] != 6 || !side((*fields)[1]) || !side((*fields)[2])) return unit;
  unit.cellPixels =
      CellPixels{static_cast<int>((*fields)[2]), static_cast<int>((*fields)[1])};
  return unit;
}

// ESC [ code (:alternates)? (; m (:event)?)? u. Fields after a colon are not asked for; they are
// passed over.
Unit protocolKeyUnit(Bytes b, std::size_t start, std::size_t length, unsigned extra) {
  std::array<std::uint32_t, 2> fields{0, 1};
  std::size_t field = 0;
  bool inSubfield = false;
  bool any = false;
  for (std::size_t i = start; i + 1 < length; ++i) {
    const std::uint8_t c = b[i];
    if (c == ';') {
      if (++field == fields.size()) return done(length);
      fields[field] = 0;
      inSubfield = false;
    } else if (c == ':') {
      inSubfield = true;
    } else if (c >= '0' && c <= '9') {
      if (inSubfield) continue;
      fields[field] = fields[field] * 10 + (c - '0');
      if (fields[field] > 0x10FFFF) return done(length);
      any = any || field == 0;
    } else {
      return done(length);
    }
  }
  if (!any || fields[1] < 1 || fields[1] > 256) return done(length);
  return done(length, protocolKey(fields[0], ((fields[1] - 1) & 0x3F) | extra));
}

// The control byte Ctrl makes of a key, as terminals send it without the protocol.
std::optional<std::uint8_t> withControl(std::uint32_t code) {
  if (code >= 'a' && code <= 'z') return static_cast<std::uint8_t>(code - 'a' + 1);
  switch (code) {
    case ' ':
    case '@':
    case '2':
      return 0;
    case '[':
    case '3':
      return 27;
    case '\\':
    case '4':
      return 28;
    case ']':
    case '5':
      return 29;
    case '^':
    case '6':
      return 30;
    case '_':
    case '/':
    case '7':
      return 31;
    case '?':
    case '8':
      return 127;
    default:
      return std::nullopt;
  }
}

// A key of the protocol on the pair the same key gives without it: a character key becomes the
// byte it would send (Ctrl with a letter its control byte, Shift with a letter the capital), and
// that byte with Alt is Alt with it, as an ESC in front would be. Caps Lock and Num Lock (64,
// 128) are not modifiers here; Super, Hyper and Meta count as Alt, as Meta does without it.
std::optional<Key> protocolKey(std::uint32_t code, unsigned modifiers) {
  const bool alt = modifiers & (altBit | metaBit | 16 | 32);
  const bool ctrl = modifiers & ctrlBit;
  const bool shift = modifiers & shiftBit;
  if (code >= 0x80) {
    if (const ProtocolKey* entry = findProtocolKey(code)) {
      const ModifiedKeys& keys = entry->keys;
      const Key key = alt ? keys.alt : ctrl ? keys.ctrl : shift ? keys.shift : keys.plain;
      if (key == key_pairs::none) return std::nullopt;
      return key;
    }
    // The protocol's other keys (modifiers, media, F13 on) lie in the private use area: none is
    // a PC key. A character beyond ASCII is typed as itself; with Alt or Ctrl its place on the
    // PC keyboard is unknown.
    const bool privateUse = code >= 0xE000 && code <= 0xF8FF;
    if (privateUse || alt || ctrl || code > 0x10FFFF) return std::nullopt;
    const std::optional<std::uint8_t> glyph = codeOfGlyph(static_cast<char32_t>(code));
    if (!glyph) return platform::keys::Unrepresentable;
    if (*glyph == 0) return std::nullopt;
    return Key{*glyph, 0};
  }
  std::uint8_t byte = static_cast<std::uint8_t>(code);
  if (ctrl) {
    if (const std::optional<std::uint8_t> control = withControl(lowerCase(byte))) byte = *control;
  } else if (shift && byte >= 'a' && byte <= 'z') {
    byte = static_cast<std::uint8_t>(byte - 'a' + 'A');
  }
  if (alt) {
    if (isPrintable(byte)) return pairOf(SequenceForm::AltCharacter, lowerCase(byte), 0);
    return altWithControl(byte);
  }
  if (byte < 0x20 || byte == 0x7F) return byteKey(byte);
  return Key{byte, 0};
}

std::optional<Parameters> parseParameters(Bytes text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  unsigned value = 0;
  bool any = false;
  for (const std::uint8_t c : text) {
    if (c == ';') {
      if (p.count == p.values.size()) return std::nullopt;
      p.values[p.count - 1] = any ? value : 1;
      ++p.count;
      value = 0;
      any = false;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > 255) return std::nullopt;
      any = true;
    } else {
      return std::nullopt;
    }
  }
  p.values[p.count - 1] = any ? value : 1;
  return p;
}

std::optional<unsigned> modifierBits(unsigned parameter) {
  if (parameter < 1 || parameter > 16) return std::nullopt;
  return parameter - 1;
}

std::optional<Key> pairOf(SequenceForm form, std::uint8_t id, unsigned modifiers) {
  const TerminalKey* entry = findTerminalKey(form, id);
  if (!entry) return std::nullopt;
  const ModifiedKeys& keys = entry->keys;
  const Key key = (modifiers & (altBit | metaBit)) ? keys.alt
                  : (modifiers & ctrlBit)          ? keys.ctrl
                  : (modifiers & shiftBit)         ? keys.shift
                                                   : keys.plain;
  if (key == key_pairs::none) return std::nullopt;
  return key;
}

Key byteKey(std::uint8_t byte) {
  const TerminalKey* entry = findTerminalKey(SequenceForm::Byte, byte);
  return entry ? entry->keys.plain : Key{byte, 0};
}

std::uint8_t lowerCase(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

}  // namespace

}  // namespace tindre::platform::vt
