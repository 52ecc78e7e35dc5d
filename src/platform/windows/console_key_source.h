#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/key_source.h"
#include "platform/vt/key_decoder.h"
#include "platform/vt/start_queries.h"

namespace tindre::platform::windows {

// The PC pair of a console key event: character keys as (code page 437 code, scan code), the
// cursor, editing and function keys as (0, scan code) with the PC's codes for Shift, Ctrl and Alt
// (Alt wins over Ctrl, Ctrl over Shift), Ctrl+Break as (0, 0), a character the code page lacks
// as keys::Unrepresentable. Nothing for a key-up, a modifier key alone, and a combination the PC
// keyboard gives no recognised pair for.
std::optional<Key> keyOfEvent(const KEY_EVENT_RECORD& event);

// The terminal bytes a key event stands for while the console gives its input as a terminal's
// (virtual terminal input): its character in UTF-8, as many times as it repeats, after an ESC
// when Alt is held (not AltGr), as a terminal sends Alt. Wine's console gives a terminal's
// ESC and the character after it so, as Alt with that character. Nothing for a key-up or a key
// without a character; a character beyond UTF-16's first plane is given at its second half,
// `highSurrogate` holding the first meanwhile.
std::string terminalBytesOfEvent(const KEY_EVENT_RECORD& event, wchar_t& highSurrogate);

// The records without the runs that are a terminal's answer to a query, in the terminal bytes of
// their events: begun with ESC, whole, and no key to the decoder (the device attributes, the kitty
// graphics protocol's status). A run cut short by the end of the records stays, as typed.
// With paletteAsked the palette entries' answers (ESC ] 4 ...) are answers too. What the answers
// taken out tell is added to `told`, where given.
std::vector<INPUT_RECORD> withoutAnswers(const std::vector<INPUT_RECORD>& records,
                                         bool paletteAsked,
                                         vt::KeyDecoder::Replies* told = nullptr);

// Keys from the console's input buffer. A key held down comes as its repeat count of keys; a
// change of the window's size calls onResize.
class ConsoleKeySource final : public KeySource {
 public:
  ConsoleKeySource(HANDLE input, std::function<void()> onResize);

  std::optional<Key> takeKey() override;
  // Blocks until an input event of any kind is waiting, or Ctrl+Break's control event came.
  void waitForKey() override;
  void waitForKeyAtMost(std::chrono::milliseconds limit) override;
  // The key with Shift where the console's event held it beside a cursor or editing key.
  std::optional<KeyInput> takeInput() override;
  void discardTypedAhead() override;

  // The start-up's queries (vt::startQueryBytes of `asked`) written to the console's output, and
  // their one wait: at most `bound`, ended by the device attributes' answer. Meanwhile the console
  // gives its input as a terminal's, so that the answers come as the characters of input records;
  // they are read through the decoder a terminal's bytes go through, and the keys typed
  // meanwhile are kept, in order, for takeKey. The input's mode is put back before this returns
  // (and by the emergency restore, as the other modes, when the program does not get so far).
  // What is still partial when the wait ends is settled then: a lone ESC is the Esc key; nothing
  // of an answer is left to be read as keys. An answer that comes later is taken out of the
  // events read with the keys (withoutAnswers). Nothing when the console cannot be asked: its
  // input has no terminal mode (before Windows 10 1809), or its output takes no escape sequences.
  std::optional<vt::KeyDecoder::Replies> askAtStart(HANDLE output, const vt::StartQuestions& asked,
                                                    std::chrono::milliseconds bound);
  // Where the attributes' answer came only after the bound: called once it has been read, with
  // all the answers told, from a wait for a key (where whatever was drawn stands whole).
  using LateAnswers = std::function<void(const vt::KeyDecoder::Replies&)>;
  void onLateAnswers(LateAnswers handler) { onLateAnswers_ = std::move(handler); }

 private:
  void readWaitingEvents();
  // Reads what is waiting, in the console's terminal mode, through the decoder.
  void readAnswerEvents(vt::KeyDecoder& decoder);
  void takeDecodedKeys(vt::KeyDecoder& decoder);
  // The key of an event, as many times as it repeats.
  void queueKey(const KEY_EVENT_RECORD& event, Key key);
  void tellLateAnswers();

  HANDLE input_;
  std::function<void()> onResize_;
  std::deque<KeyStroke> keys_;
  bool resizeSeen_ = false;  // in the start's wait, told with the keys read after it
  wchar_t highSurrogate_ = 0;
  bool answersMayFollow_ = false;        // the console was asked
  bool paletteAsked_ = false;            // and its palette entries among it
  vt::KeyDecoder::Replies lateReplies_;  // all told, where the wait ended unanswered
  bool lateAnswersAwaited_ = false;
  bool lateAnswersDue_ = false;  // the attributes' answer came late: to be told at a wait
  LateAnswers onLateAnswers_;
  std::chrono::steady_clock::time_point lastAnswerRead_{};
};

}  // namespace tindre::platform::windows
