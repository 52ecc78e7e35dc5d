#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/line_view.h"
#include "console/text_screen.h"

namespace tindre {

// One run of the line editor, from the empty line to Enter.
class EditSession {
 public:
  using LineObserver = std::function<void(std::string_view line)>;

  // onBreak is what the break key does once the whole line is shown; it does not return.
  // onLine, when set, sees the line as it stands each time it is shown, from the empty line on.
  EditSession(TextScreen& screen, Keyboard& keyboard, const std::function<void()>& onBreak,
              const LineObserver& onLine);

  // The typed line once Enter is pressed.
  std::string run();

 private:
  struct Input {
    std::uint8_t character;
    KeyMeaning meaning;
  };

  Input nextKey();
  Input nextByte();
  void act(EditVerb verb);
  void putInPending();
  void tab();
  void showLine();
  void showWholeLine();
  std::string finish();
  [[noreturn]] void breakEntry();

  TextScreen& screen_;
  Keyboard& keyboard_;
  const std::function<void()>& onBreak_;
  const LineObserver& onLine_;
  LineEditor editor_;
  LineView view_;
};

}  // namespace tindre
