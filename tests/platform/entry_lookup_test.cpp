// The one rule by which a typed component reaches a stored name, over listings made up here.
#include "platform/vt/entry_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/name_shaping.h"

namespace tindre::platform::vt {
namespace {

// A typed component shaped as the file channel shapes it, at the root of drive C.
FileName shapedAtRoot(std::string_view typed) {
  return NameShaping::shape(std::string("\\") + std::string(typed), 'C',
                            [](char) { return std::string(); })
      .name;
}

struct Listing {
  std::vector<std::string> entries;  // in the order the platform lists them
  std::string typed;
  std::string reached;  // "" for none
  bool ambiguous = false;
};

TEST(EntryLookupTest, ATypedComponentReachesTheEntryTheOrderGives) {
  const Listing listings[] = {
      // Spelled exactly as typed, before the shortening: first, wherever it stands.
      {{"PaletteFile", "palettefile"}, "palettefile", "palettefile"},
      {{"palettefile", "PaletteFile"}, "PaletteFile", "PaletteFile"},
      {{"PaletteFile", "PALETTEF.ILE", "palettef.ile"}, "palettefile", "palettef.ile"},
      // As typed after the shortening, then upper case, then the first other case in byte order.
      {{"IMAGE.BIN", "image.bin"}, "image.binx", "image.bin"},
      {{"image.binx", "IMAGE.BIN"}, "image.binx", "image.binx"},
      {{"Image.Bin", "IMAGE.BIN"}, "image.bin", "IMAGE.BIN"},
      {{"imAge.bin", "Image.Bin"}, "image.bin", "Image.Bin"},
      // Then the one entry whose own short form is the component's.
      {{"PaletteFile"}, "palettefile", "PaletteFile"},
      {{"Downloads"}, "downloads", "Downloads"},
      {{"caf\xC3\xA9teria"}, "caf\x82teria", "caf\xC3\xA9teria"},
      {{"image.binx", "image.biny"}, "image.bin", "", true},
      {{"PaletteFile", "PALETTEFILE"}, "palettefile", "", true},
      // A trailing dot is no part of the short form.
      {{"abc"}, "abc.", "abc"},
      {{"abc."}, "abc", "abc."},
      {{"ABC"}, "abc.", "ABC"},
      {{"abc", "abc."}, "abc.", "abc."},
      {{"abc.", "abc"}, "abc", "abc"},
      // Entries the shaping refuses, and nothing that fits.
      {{".", "..", ".abc"}, "abc", ""},
      {{"image.binx.y", "a+b.rom"}, "image.bin", ""},
      {{}, "new.rom", ""},
  };
  for (const Listing& listing : listings) {
    const FileName name = shapedAtRoot(listing.typed);
    const ComponentWalk walk = walkOf(name);
    ASSERT_EQ(walk.components.size(), 1u) << listing.typed;
    EntryLookup lookup(walk.components[0]);
    for (const std::string& entry : listing.entries) {
      if (lookup.offer(entry)) break;
    }
    const auto result = lookup.result();
    EXPECT_EQ(result.failure == FileFailure::Ambiguous, listing.ambiguous) << listing.typed;
    EXPECT_EQ(result.value.value_or(""), listing.reached) << listing.typed;
  }
}

TEST(EntryLookupTest, TheWalkKeepsEachComponentsSpellingThroughDotComponents) {
  struct Walk {
    std::string typed;
    std::vector<std::string> spelled;
    bool namesDirectory;
  };
  const Walk walks[] = {
      {"LongDirectory\\palettefile", {"LongDirectory", "palettefile"}, false},
      {"a\\longfilename\\..\\b\\", {"a", "b"}, true},
      {"a//LongFileName", {"a", "LongFileName"}, false},
  };
  for (const Walk& walk : walks) {
    const FileName name = shapedAtRoot(walk.typed);  // the walk's views are into it
    const ComponentWalk components = walkOf(name);
    EXPECT_TRUE(components.fromRoot);
    EXPECT_EQ(components.namesDirectory, walk.namesDirectory) << walk.typed;
    std::vector<std::string> spelled;
    for (const NameComponent& component : components.components)
      spelled.emplace_back(component.spelled);
    EXPECT_EQ(spelled, walk.spelled) << walk.typed;
  }
  // A name made without its spellings is looked up by its shortened spelling.
  FileName bare = shapedAtRoot("palettefile");
  bare.spelled.clear();
  EXPECT_EQ(walkOf(bare).components.at(0).spelled, "palettef.ile");
}

TEST(EntryLookupTest, AnUnlistableDirectoryIsProbedByTheExactSpellingsBestFirst) {
  const FileName name = shapedAtRoot("palettefile");
  const EntryLookup lookup(walkOf(name).components.at(0));
  EXPECT_EQ(lookup.spellingsToProbe(), (std::vector<std::string>{"palettefile", "palettef.ile",
                                                                 "PALETTEF.ILE", "PALETTEFILE"}));
  EXPECT_EQ(lookup.spellingToCreate(), "palettef.ile");
  const EntryLookup upper(walkOf(shapedAtRoot("X.Rom")).components.at(0));
  EXPECT_EQ(upper.spellingsToProbe(), (std::vector<std::string>{"X.Rom", "X.ROM", "x.rom"}));
}

}  // namespace
}  // namespace tindre::platform::vt
