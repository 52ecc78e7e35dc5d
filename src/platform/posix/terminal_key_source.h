#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

#include "platform/key_source.h"
#include "platform/vt/key_decoder.h"
#include "platform/vt/start_queries.h"

namespace tindre::platform::posix {

// The key queue of a terminal in raw mode: the bytes read from inputFd, decoded into PC key pairs.
// The terminal's settings belong to whoever put it in raw mode; this only reads (and flushes).
//
// While it waits for a key it also watches wakeFd (a self-pipe, -1 for none): when that becomes
// readable it calls onWake, which must empty the pipe (the resize watch does), and waits on. With
// no onWake the pipe's bytes are read and dropped here.
//
// A hang-up of the terminal (end of input, EIO, POLLHUP) calls the hang-up handler. A SIGHUP that
// comes with it ends the program first, through the emergency restore; an ignored one (nohup)
// leaves it to the handler.
class TerminalKeySource final : public platform::KeySource {
 public:
  // escapeTime: how long the input must be quiet after ESC for it to be the Esc key.
  explicit TerminalKeySource(int inputFd, int wakeFd = -1, std::function<void()> onWake = {},
                             std::chrono::milliseconds escapeTime = vt::KeyDecoder::escapeTimeout);

  std::optional<platform::Key> takeKey() override;
  void waitForKey() override;
  void discardTypedAhead() override;
  std::optional<platform::KeyInput> takeInput() override;
  void waitForKeyAtMost(std::chrono::milliseconds limit) override;

  // The start-up's queries, with their one bounded wait. What goes out on outputFd: the kitty
  // keyboard protocol's query, with graphics the kitty graphics protocol's, with pictureEntries
  // the colours of the palette entries a picture drawn as cells would take (OSC 4), and last the
  // request for the primary device attributes, which every terminal of the VT100 line answers
  // (its answer ends the answers; 4 among the attributes is sixel). A query for more goes in
  // sendStartQueries before the attributes' request, its answer in the decoder's replies().
  // Keys typed meanwhile stay queued; the answers are no keys.
  //
  // The answers are read whenever the keys are: onStartAnswers is called once the attributes'
  // answer has been read, however late, from a wait (where whatever was drawn stands whole). Only what cannot go on without them waits for them, at
  // most `bound` after the queries went out (awaitStartAnswers): a terminal that answers nothing
  // is taken as having none of it.
  // The keyboard protocol is asked always; `asked` says what else (with cellPixels the cell's
  // size in pixels, vt::cellPixelsQuery).
  bool sendStartQueries(int outputFd, std::chrono::milliseconds bound,
                        vt::StartQuestions asked = {});
  void awaitStartAnswers();
  bool startAnswered() const { return decoder_.replies().deviceAttributes; }
  void onStartAnswers(std::function<void()> handler) { onStartAnswers_ = std::move(handler); }
  const vt::KeyDecoder::Replies& replies() const { return decoder_.replies(); }

  // The next `count` bytes were typed while the terminal still turned Enter into a line feed:
  // each line feed among them is read as the Enter it was.
  void typedWhileCooked(std::size_t count) { cookedBytes_ = count; }

 private:
  // Waits until a key is decoded, or until the deadline when there is one.
  void waitUntil(std::optional<std::chrono::steady_clock::time_point> deadline);
  // Reads what is waiting into the decoder when it holds nothing yet.
  void fillDecoder();
  // Reads once if bytes are waiting, and otherwise notes that the input is quiet; never blocks.
  void look();
  void readOnce();
  void wake();
  void tellStartAnswers();
  // The input was seen with nothing waiting at `when`: the quiet since the last byte reaches it.
  void noteQuietUntil(std::chrono::steady_clock::time_point when);
  // How long the input has been seen quiet since the last byte read.
  std::chrono::milliseconds quietSeen() const;

  int inputFd_;
  int wakeFd_;
  std::function<void()> onWake_;
  vt::KeyDecoder decoder_;
  // The quiet is what passes while nothing is waiting: from the last byte read to the last
  // time the input was seen empty. Bytes that sat unread while the caller drew were never quiet.
  std::chrono::steady_clock::time_point lastByte_{};
  std::chrono::steady_clock::time_point emptySeen_{};
  std::size_t cookedBytes_ = 0;
  std::optional<std::chrono::steady_clock::time_point> answersDue_;  // the start's bound
  std::function<void()> onStartAnswers_;
  bool startAnswersTold_ = false;
};

}  // namespace tindre::platform::posix
