#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/vt/palette_answers.h"

namespace tindre::platform::vt {

// The questions put to the terminal at start, answered in one bounded wait; the answers are read
// with the keys by vt::KeyDecoder, on a POSIX terminal from its bytes and on the Windows console
// from its input records.
//
// Longer than a round trip over a slow link; a terminal that answers nothing at all costs this
// once, at start.
inline constexpr std::chrono::milliseconds startAnswerBound{100};

// Whether the kitty keyboard protocol is there.
inline constexpr std::string_view keyboardProtocolQuery = "\x1b[?u";
// The graphics query: a one-pixel image that is only checked, never kept (a=q); a terminal
// without the protocol passes the command over, as every terminal of the line does.
inline constexpr std::string_view graphicsQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// The terminal's cell in pixels (XTWINOPS 16), answered ESC [ 6 ; height ; width t: asked where
// the kernel's window size tells no pixels, so that a picture drawn as pixels fits its room.
inline constexpr std::string_view cellPixelsQuery = "\x1b[16t";
// The primary device attributes, which every terminal of the VT100 line answers: last, since its
// answer comes after the others' and so ends the wait (4 among the attributes is sixel).
inline constexpr std::string_view deviceAttributesRequest = "\x1b[c";

// What is asked besides the device attributes: the palette entries a picture drawn as cells may
// take are asked for with one OSC 4 (pictureEntriesQuery), whose answers the decoder reads once
// told to expect them; the cell's pixels with cellPixelsQuery.
struct StartQuestions {
  bool keyboardProtocol = false;
  bool graphics = false;
  bool pictureEntries = false;
  bool cellPixels = false;
};

// The bytes of the queries asked, the device attributes' request last.
inline std::string startQueryBytes(const StartQuestions& asked) {
  std::string queries;
  if (asked.keyboardProtocol) queries += keyboardProtocolQuery;
  if (asked.graphics) queries += graphicsQuery;
  if (asked.pictureEntries) queries += pictureEntriesQuery();
  if (asked.cellPixels) queries += cellPixelsQuery;
  queries += deviceAttributesRequest;
  return queries;
}

}  // namespace tindre::platform::vt
