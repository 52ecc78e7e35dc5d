// One typed line: keys or redirected bytes in, the editing verbs applied, the line drawn.
#include "console/edit_session.h"

#include "runtime/program_stop.h"
#include "runtime/run_time_error.h"

namespace tindre {

EditSession::EditSession(TextScreen& screen, Keyboard& keyboard,
                         const std::function<void()>& onBreak, const LineObserver& onLine)
    : screen_(screen), keyboard_(keyboard), onBreak_(onBreak), onLine_(onLine), view_(screen) {}

std::string EditSession::run() {
  if (onLine_) onLine_(editor_.line());
  for (;;) {
    const auto [key, meaning] = keyboard_.inputIsConsole() ? nextKey() : nextByte();
    if (meaning.verb == EditVerb::Nothing) continue;
    if (meaning.verb == EditVerb::Type) {
      if (editor_.gather(key)) putInPending();
    } else {
      putInPending();  // the typed characters go in before any editing key acts
      if (meaning.insertOff) editor_.switchInsertOff();
      if (meaning.verb == EditVerb::Finish) return finish();
      act(meaning.verb);
    }
    showLine();
  }
}

EditSession::Input EditSession::nextKey() {
  if (editor_.hasPending() && !keyboard_.keyWaiting()) {
    putInPending();
    showLine();
  }
  const bool waits = !keyboard_.keyWaiting();
  if (waits) screen_.showEntryCursor(editor_.insertMode());
  const platform::Key key = keyboard_.waitKey();
  if (waits) screen_.hideEntryCursor();
  return {key.character, meaningOfKey(key)};
}

// A redirected standard input gives bytes; typed ones go in by sixteens or at an editing code.
// Its end before Enter is an error of the entry, not the quiet end that a key poll meets.
EditSession::Input EditSession::nextByte() {
  // The entry cursor shows while the byte is awaited, as for a typed key; an input that is
  // ready (a file) takes it away again before anything is sent. The wait for an input that is
  // not ready sends the echo and the cursor together, so a watcher never sees one without the
  // other.
  screen_.showEntryCursor(editor_.insertMode());
  const bool more = keyboard_.keyWaiting();
  screen_.hideEntryCursor();
  if (!more) RunTimeError::raise(error::InputPastEndOfFile);
  const std::uint8_t byte = keyboard_.waitKey().character;
  return {byte, meaningOfByte(byte)};
}

void EditSession::act(EditVerb verb) {
  switch (verb) {
    case EditVerb::DeleteLeft:
      editor_.deleteLeft();
      break;
    case EditVerb::DeleteUnder:
      editor_.deleteUnder();
      break;
    case EditVerb::CursorLeft:
      editor_.cursorLeft();
      break;
    case EditVerb::CursorRight:
      editor_.cursorRight();
      break;
    case EditVerb::LineStart:
      editor_.lineStart();
      break;
    case EditVerb::LineEnd:
      editor_.lineEnd();
      break;
    case EditVerb::WordLeft:
      editor_.wordLeft();
      break;
    case EditVerb::WordRight:
      editor_.wordRight();
      break;
    case EditVerb::EraseToEnd:
      editor_.eraseToEnd();
      break;
    case EditVerb::EraseLine:
      editor_.eraseLine();
      break;
    case EditVerb::ToggleInsert:
      editor_.toggleInsert();
      break;
    case EditVerb::Tab:
      tab();
      break;
    case EditVerb::ToggleKeyLine:
      screen_.setKeyLine(!screen_.keyLineOn());
      break;
    case EditVerb::Beep:
      screen_.bell();
      break;
    case EditVerb::Break:
      breakEntry();
      break;
    case EditVerb::Ignore:
    case EditVerb::Nothing:
    case EditVerb::Type:
    case EditVerb::Finish:
      break;
  }
}

void EditSession::showLine() {
  view_.show(editor_);
  if (onLine_) onLine_(editor_.line());
}

void EditSession::putInPending() {
  if (editor_.hasPending() && !editor_.putInPending()) screen_.bell();
}

void EditSession::tab() {
  if (!editor_.tab()) screen_.bell();
}

// The line is left on the screen whole and the screen's cursor goes after it, so that what
// follows never lands on the line's own rows.
void EditSession::showWholeLine() {
  editor_.lineEnd();
  showLine();
  if (!screen_.outputIsConsole() && !screen_.echoInStandardOutput())
    screen_.writeText(editor_.line());
}

std::string EditSession::finish() {
  showWholeLine();
  return editor_.line();
}

void EditSession::breakEntry() {
  showWholeLine();
  if (onBreak_) onBreak_();
  ProgramStop::raiseBreak();  // a handler that returned cannot let the entry go on
}

}  // namespace tindre
