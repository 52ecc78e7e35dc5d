// The one rule by which a typed component reaches a stored name, over any platform's listing.
#include "platform/vt/entry_lookup.h"

#include <algorithm>
#include <cstdint>

#include "platform/component_shaping.h"
#include "text/code_page_437.h"
#include "text/utf8_text.h"

namespace tindre::platform::vt {

using text::codeOfGlyph;
using text::takeUtf8Character;

namespace {

// Takes off one dot at most: "AB." becomes "AB", but "AB.." becomes "AB.". Both sides of a
// comparison go through it, so a name matches with or without its final dot.
std::string_view withoutTrailingDot(std::string_view name) {
  if (name.ends_with('.')) name.remove_suffix(1);
  return name;
}

bool sameLetters(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](char x, char y) { return upperCaseLetter(x) == upperCaseLetter(y); });
}

// Counts runs of characters between separators, so doubled or trailing separators add nothing.
// walkOf indexes name.spelled on the strength of this count, so both must split a name alike.
std::size_t countComponents(const FileName& name) {
  std::size_t count = 0;
  bool inComponent = false;
  for (std::size_t i = std::min(name.fromDirectory, name.full.size()); i < name.full.size(); ++i) {
    const bool separator = isSeparator(name.full[i]);
    if (!separator && !inComponent) ++count;
    inComponent = !separator;
  }
  return count;
}

}  // namespace

std::string hostSpelling(std::string_view component) {
  return text::utf8OfCodes(component);
}

// Shapes a stored name as a typed component is shaped, so that the two can be compared in codes.
// ASCII keeps its number and other characters go through codeOfGlyph; one undecodable or codeless
// character leaves the entry with no short form.
std::optional<std::string> shortFormOf(std::string_view hostName) {
  std::string codes;
  while (!hostName.empty()) {
    const std::optional<char32_t> character = takeUtf8Character(hostName);
    if (!character) return std::nullopt;
    const std::optional<std::uint8_t> code =
        *character < 0x80 ? std::optional(static_cast<std::uint8_t>(*character))
                          : codeOfGlyph(*character);
    if (!code) return std::nullopt;
    codes += static_cast<char>(*code);
  }
  const std::optional<ShapedComponent> shaped = shapeComponent(codes);
  if (!shaped) return std::nullopt;
  return shaped->shaped;
}

ComponentWalk walkOf(const FileName& name) {
  ComponentWalk walk;
  walk.fromRoot = name.fromDirectory <= 2;
  const std::string_view full(name.full);
  const std::string_view typed(name.typed);
  // The spellings before the shortening, when the shaping left one for each component.
  const bool spelledKnown = name.spelled.size() == countComponents(name);
  std::size_t start = std::min(name.fromDirectory, full.size());
  for (;;) {
    const std::size_t end = std::min(full.find_first_of("\\/", start), full.size());
    if (end > start) {
      // The offsets come from full, so typed has to run in step with it; substr throws if start
      // lies past typed's end.
      const std::string_view typedPart = typed.substr(start, end - start);
      const std::size_t index = walk.components.size();
      walk.components.push_back({full.substr(start, end - start), typedPart,
                                 spelledKnown ? std::string_view(name.spelled[index]) : typedPart});
    } else if (end == full.size()) {
      // Reached when nothing follows the last separator: "A\B\" gives A and B, then an empty part
      // at the end. An empty part in the middle, as in "A\\B", is skipped.
      walk.namesDirectory = true;
    }
    if (end == full.size()) return walk;
    start = end + 1;
  }
}

EntryLookup::EntryLookup(const NameComponent& component)
    : spelled_(hostSpelling(component.spelled)),
      typed_(hostSpelling(component.typed)),
      shaped_(hostSpelling(component.shaped)),
      shortForm_(withoutTrailingDot(component.shaped)) {}

// Files each entry under the strongest match it meets. True means that no later entry can outrank
// this one, so the listing may stop.
bool EntryLookup::offer(std::string_view entryName) {
  if (entryName == spelled_) {
    spelledSeen_ = true;
    return true;
  }
  if (entryName == typed_) {
    typedSeen_ = true;
  } else if (entryName == shaped_) {
    shapedSeen_ = true;
  } else if (sameLetters(withoutTrailingDot(entryName), withoutTrailingDot(shaped_))) {
    // The lowest in byte order is kept, so the listing's order does not matter: of "readme" and
    // "Readme", "Readme" stays.
    if (!caseMatch_ || entryName < *caseMatch_) caseMatch_ = std::string(entryName);
  } else if (const auto shortForm = shortFormOf(entryName);
             shortForm && withoutTrailingDot(*shortForm) == shortForm_) {
    ++shortMatches_;
    shortMatch_ = std::string(entryName);
  }
  return false;
}

// A failure outranks even a match already seen. Short forms count last, so several of them are
// ambiguous only when no closer match exists.
FileResult<std::optional<std::string>> EntryLookup::result() const {
  if (failure_) return {{}, failure_};
  if (spelledSeen_) return {spelled_, {}};
  if (typedSeen_) return {typed_, {}};
  if (shapedSeen_) return {shaped_, {}};
  if (caseMatch_) return {caseMatch_, {}};
  if (shortMatches_ > 1) return {{}, FileFailure::Ambiguous};
  return {shortMatch_, {}};
}

// Candidates come in result()'s order of preference, without repeats: spelled and typed "foo" with
// shaped "FOO" leave just "foo" and "FOO".
std::vector<std::string> EntryLookup::spellingsToProbe() const {
  // Without a listing, "any case" can only mean the two cases a name is most often stored in.
  const auto inCase = [](std::string name, bool upper) {
    for (char& c : name) {
      if (upper) c = upperCaseLetter(c);
      // Only ASCII capitals are lowered; the bytes of longer UTF-8 characters fall outside the
      // range and stay whole.
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
  };
  std::vector<std::string> spellings;
  for (std::string next : {spelled_, typed_, shaped_, inCase(spelled_, true),
                           inCase(spelled_, false), inCase(typed_, false)}) {
    if (std::ranges::find(spellings, next) == spellings.end()) spellings.push_back(std::move(next));
  }
  return spellings;
}

}  // namespace tindre::platform::vt
