#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "platform/key_source.h"

// The only process-wide state of the Windows platform: what the console's control handler (the
// window closing, logging off, shutting down) and the crash filter need to put the console back.
// Both run outside the program's own flow, the control handler on a thread of its own, so all of
// it is prepared beforehand and only read there.
namespace tindre::platform::windows {

// The console input's mode as found, put back on an emergency way out.
void rememberInputMode(HANDLE input, DWORD mode);
void forgetInputMode();
bool inputModeRemembered();

// How the console output was found before the grid took it, and the bytes that give the picture
// back (main screen, cursor shown).
struct FoundOutput {
  HANDLE handle = nullptr;
  DWORD mode = 0;
  UINT codePage = 0;
  CONSOLE_CURSOR_INFO cursor{};
};
void rememberDisplay(const FoundOutput& found, std::string_view resetSequence);
// The grid's console was given back the ordinary way.
void forgetDisplay();
// Writes the reset and puts the output's mode, code page and cursor back, when remembered.
void putBackDisplay(const FoundOutput& found, std::string_view resetSequence);

// The summary line the console's end or a crash writes on standard error once the console is put
// back: beforeCause, what ended the run, afterCause, CR LF. A line too long for the prepared
// storage leaves none. Remembering one also watches the console's ends.
void rememberSignalLine(std::string_view beforeCause, std::string_view afterCause);
void forgetSignalLine();

// Ctrl+Break reaches the program only as a control event, on the handler's thread, with no key
// queued (and so does Ctrl+C where a console makes an event of it even with processed input off,
// as wine's does): the handler notes its key here, and the key source takes it as typed. The
// signal is set while a key is noted, for a wait to wake on.
void noteControlKey(Key key);
std::optional<Key> takeControlKey();
HANDLE controlKeySignal();

// Puts back whatever is remembered: the picture, the output's settings, the input's mode. For the
// ways out that skip the ordinary end; each part is put back once.
void putBackConsoleModes();
// For a control event that ends the process: the console put back, then the summary line naming
// the event, once.
void putBackOnEndEvent(DWORD event);
// Has an unhandled exception (a crash) put the console back before the process ends.
void putBackConsoleModesOnCrash();

}  // namespace tindre::platform::windows
