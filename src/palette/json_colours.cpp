// Settling the forms a JSON colour is given in.
#include "palette/json_colours.h"

#include <span>

#include "palette/colour_format.h"

namespace tindre::json_colours {
namespace {

bool agree(const ColourForm& a, const ColourForm& b) {
  return ((a.value ^ b.value) & a.bits & b.bits) == 0;
}

// Whether all the forms but the skipped one (none when it is past the end) agree.
bool allAgree(std::span<const ColourForm> forms, std::size_t skipped) {
  for (std::size_t i = 0; i < forms.size(); ++i) {
    for (std::size_t j = i + 1; j < forms.size(); ++j) {
      if (i != skipped && j != skipped && !agree(forms[i], forms[j])) return false;
    }
  }
  return true;
}

// The value of the forms that agree: bit 15 from a form that holds it.
std::uint16_t agreedValue(std::span<const ColourForm> forms, std::size_t skipped) {
  for (std::size_t k = 0; k < forms.size(); ++k) {
    if (k != skipped && forms[k].bits == allBits) return forms[k].value;
  }
  return forms[skipped == 0 ? 1 : 0].value;
}

std::string valueText(const ColourForm& form) {
  return std::string(form.what) + " " +
         (form.bits == allBits ? std::to_string(form.value)
                               : ColourFormat::hexText(ColourFormat::rgbOf(form.value)));
}

}  // namespace

// The --show output says each colour three or four times; the one form an edit changed is the
// one that differs from all the others. Forms that disagree any other way are refused rather than
// one of them dropped unseen.
std::variant<ColourForm, std::string> settle(std::span<const ColourForm> forms) {
  const std::size_t none = forms.size();
  if (allAgree(forms, none)) {
    ColourForm agreed{"", agreedValue(forms, none), allBits, {}};
    for (const ColourForm& form : forms) agreed.note = agreed.note ? agreed.note : form.note;
    return agreed;
  }
  std::optional<ColourForm> changed;
  int candidates = 0;
  for (std::size_t odd = 0; odd < forms.size(); ++odd) {
    if (forms.size() < 3 || !allAgree(forms, odd)) continue;
    ++candidates;
    changed = forms[odd];
    if (changed->bits != allBits) changed->value |= agreedValue(forms, odd) & ~colourBits;
  }
  if (candidates == 1) return *changed;
  std::string text = "its forms disagree (";
  for (std::size_t k = 0; k < forms.size(); ++k) text += (k ? ", " : "") + valueText(forms[k]);
  return text + "); change one of them, or give one alone";
}

}  // namespace tindre::json_colours
