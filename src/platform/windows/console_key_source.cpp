#include "platform/windows/console_key_source.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "platform/windows/console_restore.h"
#include "platform/windows/handle_writes.h"
#include "text/code_page_437.h"
#include "text/utf8_text.h"

namespace tindre::platform::windows {
namespace {

constexpr Key none{0, 0};

// A key that gives no character: its pair alone and with each modifier; {0, 0} for none.
struct ScanKey {
  std::uint8_t scan;
  Key plain, shift, ctrl, alt;
};

constexpr Key extended(std::uint8_t scan) {
  return {0, scan};
}
constexpr ScanKey function(std::uint8_t scan, std::uint8_t plain, std::uint8_t shift,
                           std::uint8_t ctrl, std::uint8_t alt) {
  return {scan, extended(plain), extended(shift), extended(ctrl), extended(alt)};
}
// Shift changes nothing on the cursor and editing keys; Alt gives no recognised key.
constexpr ScanKey editing(std::uint8_t scan, std::uint8_t ctrl = 0) {
  return {scan, extended(scan), extended(scan), ctrl ? extended(ctrl) : none, none};
}

// clang-format off
constexpr std::array<ScanKey, 22> scanKeys = {{
    function(59, 59, 84, 94, 104), function(60, 60, 85, 95, 105),
    function(61, 61, 86, 96, 106), function(62, 62, 87, 97, 107),
    function(63, 63, 88, 98, 108), function(64, 64, 89, 99, 109),
    function(65, 65, 90, 100, 110), function(66, 66, 91, 101, 111),
    function(67, 67, 92, 102, 112), function(68, 68, 93, 103, 113),
    function(87, 133, 135, 137, 139),  // F11: the PC code is not the scan code
    function(88, 134, 136, 138, 140),  // F12
    editing(71, 119), editing(72), editing(73, 132), editing(75, 115), editing(77, 116),
    editing(79, 117), editing(80), editing(81, 118), editing(82), editing(83),
}};
// clang-format on

const ScanKey* findScanKey(std::uint8_t scan) {
  for (const ScanKey& key : scanKeys)
    if (key.scan == scan) return &key;
  return nullptr;
}

constexpr bool isModifierKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
      return true;
    default:
      return false;
  }
}

// Alt with a letter gives its scan code; with the digit row, minus and equals, 120..131.
std::optional<Key> altKey(std::uint8_t scan) {
  const bool letter =
      (scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50);
  if (letter) return extended(scan);
  if (scan >= 2 && scan <= 13) return extended(static_cast<std::uint8_t>(scan + 118));
  return std::nullopt;
}

std::optional<Key> given(Key key) {
  if (key == none) return std::nullopt;
  return key;
}

constexpr bool isHighSurrogate(wchar_t unit) {
  return unit >= 0xD800 && unit < 0xDC00;
}
constexpr bool isLowSurrogate(wchar_t unit) {
  return unit >= 0xDC00 && unit < 0xE000;
}

// The queries written with the output in VT mode, which a console shows as text without it; the
// output's mode is put back at once, as the grid sets its own when it starts.
bool writeQueries(HANDLE output, std::string_view queries) {
  DWORD mode = 0;
  if (!GetConsoleMode(output, &mode) ||
      !SetConsoleMode(output,
                      mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return false;
  }
  const bool written = writeAllTo(output, queries) == queries.size();
  SetConsoleMode(output, mode);
  return written;
}

}  // namespace

std::string terminalBytesOfEvent(const KEY_EVENT_RECORD& event, wchar_t& highSurrogate) {
  const wchar_t unit = event.uChar.UnicodeChar;
  if (!event.bKeyDown || unit == 0) return {};
  if (isHighSurrogate(unit)) {
    highSurrogate = unit;
    return {};
  }
  char32_t character = unit;
  if (isLowSurrogate(unit)) {
    if (highSurrogate == 0) return {};  // half a character
    character = 0x10000 + ((static_cast<char32_t>(highSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
  }
  highSurrogate = 0;
  const DWORD state = event.dwControlKeyState;
  const bool altGraph = (state & RIGHT_ALT_PRESSED) && (state & LEFT_CTRL_PRESSED);
  const bool alt =
      !altGraph && (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) && character != control::Esc;
  std::string one;
  if (alt) one += static_cast<char>(control::Esc);
  text::appendUtf8(one, character);
  std::string bytes;
  for (WORD n = std::max<WORD>(event.wRepeatCount, 1); n > 0; --n) bytes += one;
  return bytes;
}

namespace {

// What `more` tells beside what `told` holds: a terminal answers each thing once, and an entry
// last told is as it stands.
void addReplies(vt::KeyDecoder::Replies& told, const vt::KeyDecoder::Replies& more) {
  told.keyboardProtocol = told.keyboardProtocol || more.keyboardProtocol;
  told.deviceAttributes = told.deviceAttributes || more.deviceAttributes;
  told.sixel = told.sixel || more.sixel;
  told.kittyGraphics = told.kittyGraphics || more.kittyGraphics;
  if (more.cellPixels) told.cellPixels = more.cellPixels;
  for (std::size_t entry = 0; entry < told.palette.size(); ++entry)
    if (more.palette[entry]) told.palette[entry] = more.palette[entry];
}

// Where the run of key events at `from` ends when it is a whole answer of a terminal: begun with
// ESC, longer than ESC and one character (which is Alt with it, typed), and read by the decoder
// as no key, nothing left pending. Nothing when it is not one.
std::optional<std::size_t> answerEnd(const std::vector<INPUT_RECORD>& records, std::size_t from,
                                     bool paletteAsked, vt::KeyDecoder::Replies* told) {
  vt::KeyDecoder decoder;
  if (paletteAsked) decoder.expectPaletteAnswers();
  wchar_t highSurrogate = 0;
  bool begun = false;
  std::size_t fed = 0;
  for (std::size_t i = from; i < records.size(); ++i) {
    if (records[i].EventType != KEY_EVENT) return std::nullopt;
    const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
    const std::string bytes = terminalBytesOfEvent(event, highSurrogate);
    if (bytes.empty()) {
      if (keyOfEvent(event)) return std::nullopt;  // a key that gives no character: typed
      continue;                                    // a key-up or a modifier
    }
    if (!std::exchange(begun, true) && bytes.front() != static_cast<char>(control::Esc))
      return std::nullopt;
    for (const char byte : bytes) decoder.add(static_cast<std::uint8_t>(byte));
    fed += bytes.size();
    if (decoder.hasKey()) return std::nullopt;
    if (fed > 2 && decoder.pendingBytes() == 0 && !decoder.pendingDeadline()) {
      if (told) addReplies(*told, decoder.replies());
      return i + 1;
    }
  }
  return std::nullopt;  // cut short: what came is kept as typed
}

}  // namespace

std::vector<INPUT_RECORD> withoutAnswers(const std::vector<INPUT_RECORD>& records,
                                         bool paletteAsked, vt::KeyDecoder::Replies* told) {
  std::vector<INPUT_RECORD> kept;
  kept.reserve(records.size());
  for (std::size_t i = 0; i < records.size();) {
    if (const auto end = answerEnd(records, i, paletteAsked, told)) {
      i = *end;
    } else {
      kept.push_back(records[i++]);
    }
  }
  return kept;
}

std::optional<Key> keyOfEvent(const KEY_EVENT_RECORD& event) {
  if (!event.bKeyDown) return std::nullopt;
  const WORD virtualKey = event.wVirtualKeyCode;
  if (virtualKey == VK_CANCEL) return none;  // Ctrl+Break
  if (isModifierKey(virtualKey)) return std::nullopt;

  const auto scan = static_cast<std::uint8_t>(event.wVirtualScanCode);
  const wchar_t character = event.uChar.UnicodeChar;
  const DWORD state = event.dwControlKeyState;
  // AltGr is reported as right Alt with left Ctrl; the character it makes is an ordinary key.
  const bool altGraph =
      (state & RIGHT_ALT_PRESSED) && (state & LEFT_CTRL_PRESSED) && character != 0;
  const bool alt = !altGraph && (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED));
  const bool ctrl = !altGraph && (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED));
  const bool shift = state & SHIFT_PRESSED;

  // The keypad's keys with Num Lock on come with their character and are character keys.
  if (const ScanKey* key = findScanKey(scan); key && (character == 0 || (state & ENHANCED_KEY))) {
    if (alt) return given(key->alt);
    if (ctrl) return given(key->ctrl);
    return given(shift ? key->shift : key->plain);
  }
  if (alt) return altKey(scan);
  if (shift && scan == 15) return extended(15);  // Shift+Tab
  if (character == 0) {
    if (ctrl && scan == 3) return extended(3);  // Ctrl+2 gives code 0
    return std::nullopt;
  }
  if (character < 0x80) return Key{static_cast<std::uint8_t>(character), scan};
  if (const auto code = text::codeOfGlyph(static_cast<char32_t>(character))) {
    return Key{*code, scan};
  }
  // A character beyond UTF-16's first plane comes in two events: one key, at the second.
  if (character >= 0xD800 && character < 0xDC00) return std::nullopt;
  return keys::Unrepresentable;  // refused with the beep, never dropped unheard
}

ConsoleKeySource::ConsoleKeySource(HANDLE input, std::function<void()> onResize)
    : input_(input), onResize_(std::move(onResize)) {}

void ConsoleKeySource::readWaitingEvents() {
  if (std::exchange(resizeSeen_, false) && onResize_) onResize_();
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
    // Once the console was asked, all that waits is read at once: an answer comes whole.
    std::vector<INPUT_RECORD> records(answersMayFollow_ ? std::max<DWORD>(waiting, 64) : 64);
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &got) ||
        got == 0) {
      return;
    }
    records.resize(got);
    // An answer that came after the start's wait, or to queries a console sent again (wine's
    // writes its screen's text again, the queries among it), is no keys.
    if (answersMayFollow_) {
      records = withoutAnswers(records, paletteAsked_, &lateReplies_);
      lateAnswersDue_ = lateAnswersDue_ || (lateAnswersAwaited_ && lateReplies_.deviceAttributes);
    }
    bool resized = false;
    for (const INPUT_RECORD& record : records) {
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
      if (record.EventType != KEY_EVENT) continue;
      if (const auto key = keyOfEvent(record.Event.KeyEvent)) queueKey(record.Event.KeyEvent, *key);
    }
    if (resized && onResize_) onResize_();
  }
}

void ConsoleKeySource::queueKey(const KEY_EVENT_RECORD& event, Key key) {
  // Shift beside a cursor or editing key, which the PC pair alone does not tell.
  const bool shift = key.character == 0 && (event.dwControlKeyState & SHIFT_PRESSED);
  for (WORD n = std::max<WORD>(event.wRepeatCount, 1); n > 0; --n)
    keys_.push_back(KeyStroke{key, shift});
}

std::optional<vt::KeyDecoder::Replies> ConsoleKeySource::askAtStart(
    HANDLE output, const vt::StartQuestions& asked, std::chrono::milliseconds bound) {
  DWORD found = 0;
  if (!GetConsoleMode(input_, &found)) return std::nullopt;
  // The services remember the mode they found before they change it; this changes it alone only
  // where they did not (a source used on its own).
  const bool remembered = inputModeRemembered();
  if (!remembered) rememberInputMode(input_, found);
  std::optional<vt::KeyDecoder::Replies> replies;
  if (SetConsoleMode(input_, found | ENABLE_VIRTUAL_TERMINAL_INPUT) &&
      writeQueries(output, vt::startQueryBytes(asked))) {
    vt::KeyDecoder decoder;
    if (asked.pictureEntries) decoder.expectPaletteAnswers();
    const auto due = std::chrono::steady_clock::now() + bound;
    lastAnswerRead_ = std::chrono::steady_clock::now();
    while (!decoder.replies().deviceAttributes) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      if (WaitForSingleObject(input_, static_cast<DWORD>(left.count())) != WAIT_OBJECT_0) break;
      readAnswerEvents(decoder);
    }
    // The console gives key events again from here on: nothing after them continues a sequence
    // begun here, so what is partial is settled now (a lone ESC is Esc, a partial answer goes).
    decoder.timeout(vt::KeyDecoder::pasteTimeout);
    takeDecodedKeys(decoder);
    replies = decoder.replies();
  }
  SetConsoleMode(input_, found);
  if (!remembered) forgetInputMode();
  highSurrogate_ = 0;
  answersMayFollow_ = replies.has_value();
  paletteAsked_ = answersMayFollow_ && asked.pictureEntries;
  // Unanswered within the bound: what the answers tell when they do come is told then.
  if (replies && !replies->deviceAttributes) {
    lateReplies_ = *replies;
    lateAnswersAwaited_ = true;
  }
  return replies;
}

void ConsoleKeySource::readAnswerEvents(vt::KeyDecoder& decoder) {
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
    std::array<INPUT_RECORD, 64> records{};
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &got) ||
        got == 0) {
      break;
    }
    // The quiet before these decides what an ESC before them was, as on a terminal.
    const auto now = std::chrono::steady_clock::now();
    decoder.timeout(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastAnswerRead_));
    lastAnswerRead_ = now;
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) resizeSeen_ = true;
      if (record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
      const std::string bytes = terminalBytesOfEvent(event, highSurrogate_);
      for (const char byte : bytes) decoder.add(static_cast<std::uint8_t>(byte));
      if (!bytes.empty()) continue;
      // A key without a character, from a console that keeps its key events: after the keys
      // typed before it.
      if (const auto key = keyOfEvent(event)) {
        takeDecodedKeys(decoder);
        queueKey(event, *key);
      }
    }
  }
  takeDecodedKeys(decoder);
}

void ConsoleKeySource::takeDecodedKeys(vt::KeyDecoder& decoder) {
  // The console marks no paste and reports no pointer: a stroke is all it gives elsewhere.
  while (const auto input = decoder.nextInput())
    if (const auto* stroke = std::get_if<KeyStroke>(&*input)) keys_.push_back(*stroke);
}

std::optional<Key> ConsoleKeySource::takeKey() {
  // The break comes after the keys taken before it, and before any still in the console.
  if (const auto noted = takeControlKey()) keys_.push_back(KeyStroke{*noted});
  if (keys_.empty()) readWaitingEvents();
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front().key;
  keys_.pop_front();
  return key;
}

std::optional<KeyInput> ConsoleKeySource::takeInput() {
  if (const auto noted = takeControlKey()) keys_.push_back(KeyStroke{*noted});
  if (keys_.empty()) readWaitingEvents();
  if (keys_.empty()) return std::nullopt;
  const KeyStroke stroke = keys_.front();
  keys_.pop_front();
  return stroke;
}

void ConsoleKeySource::tellLateAnswers() {
  if (!std::exchange(lateAnswersDue_, false)) return;
  lateAnswersAwaited_ = false;
  if (onLateAnswers_) onLateAnswers_(lateReplies_);
}

void ConsoleKeySource::waitForKey() {
  tellLateAnswers();
  if (!keys_.empty()) return;
  const std::array<HANDLE, 2> ready = {input_, controlKeySignal()};
  WaitForMultipleObjects(2, ready.data(), FALSE, INFINITE);
}

void ConsoleKeySource::waitForKeyAtMost(std::chrono::milliseconds limit) {
  tellLateAnswers();
  if (!keys_.empty()) return;
  const std::array<HANDLE, 2> ready = {input_, controlKeySignal()};
  WaitForMultipleObjects(2, ready.data(), FALSE,
                         static_cast<DWORD>(std::max<long long>(limit.count(), 0)));
}

void ConsoleKeySource::discardTypedAhead() {
  FlushConsoleInputBuffer(input_);
  keys_.clear();
}

}  // namespace tindre::platform::windows
