#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tindre::platform::vt {

// A typed component as a host spells its names, in UTF-8: codes 128..255 are code page 437
// characters, codes below 128 are themselves.
std::string hostSpelling(std::string_view component);

// A stored name's own short form, shaped as a typed component is; nothing when the shaping refuses
// it or a character of it has no code page 437 code.
std::optional<std::string> shortFormOf(std::string_view hostName);

// One component of a shaped name, in code page 437: its short form in upper case, the same in the
// case it was typed, and the component as typed before it was shortened.
struct NameComponent {
  std::string_view shaped;
  std::string_view typed;
  std::string_view spelled;
};

// How a shaped name is walked: where it starts, then its components one by one. Empty components
// (two separators in a row) stand for the directory they are in and are left out; a name that
// ends in a separator names that directory itself.
struct ComponentWalk {
  bool fromRoot = false;  // else from the inserted current directory (or the drive's)
  std::vector<NameComponent> components;
  bool namesDirectory = false;  // the name ends in a separator
};
ComponentWalk walkOf(const FileName& name);

// Which stored name of a directory's listing one component reaches. Each platform reads its own
// listing and offers every entry, as UTF-8; the rule is this one for both. In this order: the
// entry spelled exactly as typed before the shortening, then as typed after it, then in upper
// case, then the first in byte order that differs only in the case of its letters, and last the
// one whose own short form is the component's, when exactly one has it (two or more are a guess
// the lookup does not make). A trailing dot is no part of a short form, so `abc.` and `abc` are
// one name there.
class EntryLookup {
 public:
  explicit EntryLookup(const NameComponent& component);

  // One entry of the listing. True once the best match is found, so the rest need not be read.
  bool offer(std::string_view entryName);
  // The listing could not be read: the lookup fails so.
  void refuse(FileFailure failure) { failure_ = failure; }
  // The stored name reached; nothing when none matches; Ambiguous when only a short form decides
  // and two or more entries share it.
  FileResult<std::optional<std::string>> result() const;

  // Where a directory can be searched but not listed, the spellings to try as they stand, best
  // first: as typed, shortened, in upper case, in lower case. A stored name in any other mix of
  // cases, or reached only by its short form, cannot be found there.
  std::vector<std::string> spellingsToProbe() const;
  // The host spelling a missing file is made under: as typed, shortened as shaped.
  const std::string& spellingToCreate() const { return typed_; }

 private:
  std::string spelled_;
  std::string typed_;
  std::string shaped_;
  std::string shortForm_;  // the shaped component without a trailing dot
  bool spelledSeen_ = false;
  bool typedSeen_ = false;
  bool shapedSeen_ = false;
  std::optional<std::string> caseMatch_;
  std::optional<std::string> shortMatch_;
  int shortMatches_ = 0;
  std::optional<FileFailure> failure_;
};

}  // namespace tindre::platform::vt
