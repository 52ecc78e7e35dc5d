// The colour forms of the command line, each read whole or refused with what was wrong.
#include "palette/colour_forms.h"

#include <array>
#include <charconv>

#include "text/hex_forms.h"

namespace tindre {
namespace {

using Reading = std::variant<TypedColour, std::string>;

constexpr unsigned channelMaximum = 31;
constexpr std::string_view formsHint =
    "a colour is #RRGGBB, #RGB, R,G,B (0 to 31 each), 0xNNNN, $NNNN or =";

// Strips spaces only, so a tab stays and is refused later; empty or all-space text gives an empty
// view.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

Reading fromHashForm(std::string_view typed) {
  const std::string_view digits = typed.substr(1);
  if (digits.size() != 6 && digits.size() != 3) {
    return std::to_string(digits.size()) + " hex digits after #, 6 or 3 needed";
  }
  // The 0x prefix lets the shared hex reader take the bare digits.
  const auto packed = text::HexForms::valueOf("0x" + std::string(digits), 6);
  if (!packed) return "not a hex digit after #";
  Rgb rgb;
  if (digits.size() == 6) {
    rgb = {std::uint8_t(*packed >> 16), std::uint8_t(*packed >> 8), std::uint8_t(*packed)};
  } else {
    // #RGB stands for #RRGGBB: each digit twice.
    const auto doubled = [&](int shift) { return std::uint8_t(((*packed >> shift) & 0xF) * 0x11); };
    rgb = {doubled(8), doubled(4), doubled(0)};
  }
  return TypedColour{ColourForms::valueOf(rgb), ColourForms::noteFor(typed, rgb)};
}

Reading fromChannels(std::string_view typed) {
  std::array<unsigned, 3> channels{};
  std::size_t start = 0;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    const std::size_t comma = typed.find(',', start);
    // A comma must follow each channel but the last: "1,2" fails at the second channel for lack of
    // one, "1,2,3,4" at the third for having one.
    if ((comma == std::string_view::npos) != (c == channels.size() - 1)) {
      return "R,G,B needs three channels";
    }
    // On the last channel comma is npos, and substr cuts the oversized count to the end of the
    // text.
    const std::string_view part = trimmed(typed.substr(start, comma - start));
    const auto [end, status] = std::from_chars(part.data(), part.data() + part.size(), channels[c]);
    // A number too large for unsigned still has its digits consumed, so it passes this test and
    // gets the range message below; "3x" stops early and is refused here.
    if (part.empty() || status == std::errc::invalid_argument || end != part.data() + part.size()) {
      return "channel '" + std::string(part) + "' is not a number from 0 to 31";
    }
    // The status is tested too because from_chars leaves the channel at 0 on overflow.
    if (status == std::errc::result_out_of_range || channels[c] > channelMaximum) {
      return "channel " + std::string(part) + " is above 31 (R,G,B takes the stored 5 bits)";
    }
    start = comma + 1;
  }
  // Red sits lowest: 31,0,1 gives 31 | 1 << 10 = 0x041F. These are already stored bits, so there
  // is no rounding to note.
  return TypedColour{std::uint16_t(channels[0] | channels[1] << 5 | channels[2] << 10), {}};
}

}  // namespace

// Narrows the colour and widens it again; a difference means rounding changed it. In #FF3920, blue
// 32 narrows to 4 and widens to 33, hence #FF3921.
std::optional<std::string> ColourForms::noteFor(std::string_view typed, Rgb rgb) {
  const Rgb stored = ColourFormat::rgbOf(valueOf(rgb));
  if (stored == rgb) return std::nullopt;
  return std::string(typed) + " -> " + ColourFormat::hexText(stored);
}

std::variant<TypedColour, std::string> ColourForms::read(std::string_view typed) {
  const std::string_view text = trimmed(typed);
  if (text == "=") return TypedColour{};
  if (text.starts_with('#')) return fromHashForm(text);
  if (text::HexForms::looksLikeHex(text)) {
    const auto value = text::HexForms::valueOf(text, 4);
    if (!value) return "the stored value is 1 to 4 hex digits after 0x or $";
    // Bit 15 is kept as typed, unlike in the other forms, which leave it clear.
    return TypedColour{std::uint16_t(*value), {}};
  }
  if (text.find(',') != std::string_view::npos) return fromChannels(text);
  return std::string(formsHint);
}

}  // namespace tindre
