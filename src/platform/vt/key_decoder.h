#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_source.h"
#include "platform/vt/palette_answers.h"
#include "platform/vt/picture_encoding.h"

namespace tindre::platform::vt {

// Turns the bytes a terminal sends into PC key pairs (see key_table.h). Pure: it does no I/O and
// reads no clock; the caller feeds it bytes and tells it how long the input has been quiet.
//
// - A lone ESC is Esc only once the input has been quiet for the Esc time (escapeTimeout unless
//   another is given); until then it may be the start of a sequence. A sequence split across reads
//   decodes as if it came in one piece.
// - Sequences the table does not know, and malformed ones, are dropped whole: no stray
//   characters. A control byte inside a sequence ends it (the part before is dropped) and counts
//   on its own, so Enter typed after a broken sequence is not lost.
// - UTF-8 characters become their code page 437 codes; a character the code page lacks becomes
//   keys::Unrepresentable, which the line editor refuses with the beep. Bytes that are not UTF-8
//   (a lone continuation byte, C0, C1, F5..FF, an overlong or surrogate form) give no key. The
//   terminal is taken to speak UTF-8, as the display does.
// - ESC followed at once by another key is that key with Alt: a character, Enter, Backspace,
//   Tab, or Ctrl with a letter (see key_table.h). So Alt+Enter is never Esc and then Enter, which
//   would erase the line and take it. ESC ESC is Esc, and the second ESC starts afresh: a held
//   Esc repeats faster than the timeout.
// - A terminal that sends CR LF or CR NUL for Enter: the LF or NUL that comes right after the CR
//   (within escapeTimeout) belongs to that Enter and gives no key.
// - Bracketed paste: between ESC [ 200 ~ and ESC [ 201 ~ every byte or UTF-8 character is a
//   character key with the meaning the same byte has when typed (27 is Esc, 8 Backspace), but for
//   the line ends: a paste decides nothing, so its CRs and LFs are dropped and the first of them
//   gives keys::PastedLineEnd (one beep for them all), the shells' rule. No escape sequence is
//   read inside the paste. A paste whose end never comes (a cut
//   connection) ends after pasteTimeout of quiet, so that later keys are keys again; what was
//   held of its end is dropped. nextInput also gives the paste's edges (platform::PasteEdge)
//   around its keys, the cut paste's end included; next() passes over them.
//
// - Mouse reports in the SGR form (ESC [ < b ; x ; y M, or m for a release) come out of
//   nextInput only; next() passes over them. A terminal sends them only once a view has asked.
// - nextInput also tells whether Shift was held, where the sequence's modifier says so.
// - The terminal's answers to queries are no keys: ESC [ ? flags u (the kitty keyboard protocol
//   is there) and ESC [ ? ... c (the primary device attributes, 4 among them for sixel) are
//   noted in replies(). An application program command (ESC _ ... ESC \ or BEL) is an answer
//   too, never keys: the kitty graphics protocol's OK to its query is noted; the rest is dropped,
//   as is a command that never ends once the input goes quiet. Once the palette has been asked
//   for (expectPaletteAnswers), ESC ] 4 ; ... ended by ESC \ or BEL is an answer too, its
//   entries' colours noted (see palette_answers.h); before that, and where what follows ESC ] is
//   no 4 or nothing comes before the quiet, ESC ] is Alt+] as ever. ESC [ 6 ; height ; width t
//   tells the terminal's cell in pixels; a size of 0 (what a terminal that does not know it
//   says), past largestCellSide, or malformed tells nothing. No CSI ... t is a key.
// - ESC [ code ; m u is a key of the kitty keyboard protocol (see key_table.h).
//
// The caller reports quiet with timeout() whenever it has waited: both when a deadline runs out
// and before it feeds the bytes that end a pause.
class KeyDecoder {
 public:
  // The Esc time unless another is given.
  static constexpr std::chrono::milliseconds escapeTimeout{50};
  // The longest Esc time that may be given: longer would be a wait the user feels at every Esc.
  static constexpr std::chrono::milliseconds longestEscapeTimeout{10000};
  // Far longer than the gaps between the chunks of a paste, short enough to be no real wait.
  static constexpr std::chrono::milliseconds pasteTimeout{1000};
  // More pixels than a cell has on any screen (an 8K screen's height holds 8 such rows): an
  // answer past it is no cell size.
  static constexpr int largestCellSide = 512;
  // Longer than any sequence in the table; a longer one is skipped to its final byte.
  static constexpr std::size_t maxPending = 16;

  explicit KeyDecoder(std::chrono::milliseconds escapeTime = escapeTimeout)
      : escapeTime_(escapeTime) {}

  // The Esc time a text gives (TINDRE_ESC_MS: whole milliseconds, 0 to longestEscapeTimeout);
  // anything else, or nothing, gives the default.
  static std::chrono::milliseconds escapeTimeFrom(std::optional<std::string_view> text);
  std::chrono::milliseconds escapeTime() const { return escapeTime_; }

  void add(std::uint8_t byte);
  // The input has been quiet for `sinceLastByte`: resolves a pending ESC once that reaches
  // escapeTimeout, and ends a paste once it reaches pasteTimeout.
  void timeout(std::chrono::milliseconds sinceLastByte);

  // The next key, passing over mouse reports.
  std::optional<platform::Key> next();
  // The next key with its Shift, or mouse report.
  std::optional<platform::KeyInput> nextInput();
  bool hasKey() const { return !keys_.empty(); }

  // What the terminal has answered so far.
  struct Replies {
    bool keyboardProtocol = false;  // ESC [ ? flags u
    bool deviceAttributes = false;  // ESC [ ? ... c
    bool sixel = false;             // 4 among the device attributes
    bool kittyGraphics = false;     // ESC _ G ... ; OK ESC \ answered the query
    PaletteAnswers palette{};       // ESC ] 4 ; N ; rgb:... ST, each entry as last told
    std::optional<CellPixels> cellPixels;  // ESC [ 6 ; height ; width t, as last told
  };
  const Replies& replies() const { return replies_; }
  // The palette's entries have been asked for: from now on ESC ] starts their answer.
  void expectPaletteAnswers() { paletteAnswers_ = true; }

  // How much longer the caller may wait for more bytes before calling timeout; nothing when no
  // partial sequence waits on the clock (a partial UTF-8 character or paste end does not, and the
  // end of a cut paste shows nothing: it is settled by the quiet reported before the next bytes).
  std::optional<std::chrono::milliseconds> pendingDeadline() const;
  // Bytes held for a partial sequence; never more than maxPending.
  std::size_t pendingBytes() const { return pendingLength_; }
  bool inPaste() const { return inPaste_; }

  // Drops the decoded keys and every partial state, the paste included.
  void clear();

 private:
  void settle(bool quiet);
  std::optional<platform::Key> pastedLineEnd();
  bool waitsOnClock() const;

  std::deque<platform::KeyInput> keys_;
  std::array<std::uint8_t, maxPending> pending_{};
  std::size_t pendingLength_ = 0;
  bool inPaste_ = false;
  bool skippingOverlong_ = false;
  bool afterEnter_ = false;  // the last unit was a CR; an LF or NUL right after it is its part
  bool pastedLineEndTold_ = false;  // this paste's line ends have had their one key
  // An answer longer than the pending bytes (a terminal's many device attributes): read on as it
  // is skipped, for its 4.
  struct LongAnswer {
    bool active = false;
    int field = 0;  // 0: the terminal's class
    std::string digits;
    bool sixel = false;
  };
  void noteLongAnswer(std::uint8_t byte);
  LongAnswer longAnswer_;
  // Inside an application program command, or an operating system command once the palette
  // was asked for: its first bytes, and whether ESC came last.
  void commandByte(std::uint8_t byte);
  void endCommand();
  // ESC ] that began no answer: the Alt+] it was.
  void giveBackAltBracket();
  bool inCommand_ = false;
  bool operatingSystemCommand_ = false;  // ESC ], not ESC _
  bool commandEscape_ = false;
  bool commandRefused_ = false;  // an answer too long or cut short
  bool paletteAnswers_ = false;
  std::string command_;
  std::chrono::milliseconds quiet_{0};
  std::chrono::milliseconds escapeTime_;
  Replies replies_;
};

}  // namespace tindre::platform::vt
