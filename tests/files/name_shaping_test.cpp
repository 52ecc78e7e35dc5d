// Name shaping as a pure function: tables of typed names against full names or errors.
#include "files/name_shaping.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "runtime/run_time_error.h"
#include "support/raised_error.h"

namespace tindre {
namespace {

// Checks how a typed name becomes a full one, without touching a file system. The helper shape()
// calls NameShaping::shape with C as the current drive and a lookup into a map of directories, and
// turns a raised RunTimeError into its code, so that a table can hold results and refusals alike.
// The last two tests call NameShaping::shape directly, because they need the typed spelling,
// fromDirectory and levelsUp, which Shaped does not carry.
struct Shaped {
  std::uint16_t error = 0;  // 0: shaped
  std::string full;
  bool wildcard = false;
};

// C is the current drive with WORK as its directory, A has GAMES; other drives do not exist.
Shaped shape(std::string_view name,
             std::map<char, std::string> directories = {{'C', "WORK"}, {'A', "GAMES"}}) {
  try {
    // The two empty answers differ: nullopt says that the drive has no current directory and leads
    // to error 68, while an empty string is the root directory.
    const ShapedName shaped = NameShaping::shape(name, 'C', [&](char drive) {
      const auto found = directories.find(drive);
      return found == directories.end() ? std::nullopt : std::optional(found->second);
    });
    // Checked for each name that is shaped: both spellings must agree character for character in
    // length, so that one offset such as fromDirectory fits both.
    EXPECT_EQ(shaped.name.typed.size(), shaped.name.full.size());
    return {0, shaped.name.full, shaped.wildcardInLastComponent};
  } catch (const RunTimeError& failure) {
    return {failure.code(), "", false};
  }
}

struct Example {
  std::string name;
  std::string full;
};

TEST(NameShapingTest, ExamplesGiveTheirFullNames) {
  // Without a typed point the ninth character starts the extension, which then takes up to four
  // characters: abcdefghijklmnop becomes ABCDEFGH.IJKL and the rest is dropped. After a typed
  // point only three are kept, so image.binx loses its x.
  const Example examples[] = {
      {"image.bin", "C:\\WORK\\IMAGE.BIN"},
      {"a:image.bin", "A:\\GAMES\\IMAGE.BIN"},
      {"..\\image.bi", "C:\\IMAGE.BI"},
      {"longfilename", "C:\\WORK\\LONGFILE.NAME"},
      {"abcdefghijklmnop", "C:\\WORK\\ABCDEFGH.IJKL"},
      {"image.binx", "C:\\WORK\\IMAGE.BIN"},
      {"abcdefghi", "C:\\WORK\\ABCDEFGH.I"},
      {"abcdefgh.txt", "C:\\WORK\\ABCDEFGH.TXT"},
      {"lpt1", "C:\\WORK\\LPT1"},
      {"\\image.bin", "C:\\IMAGE.BIN"},
      {"a:\\x", "A:\\X"},
      {"/dir/Sub\\x", "C:/DIR/SUB\\X"},  // each separator stays as typed
      {"longdirectoryname\\f", "C:\\WORK\\LONGDIRE.CTOR\\F"},
      {"c:", "C:\\WORK\\"},
      {"sub\\", "C:\\WORK\\SUB\\"},
      {".", "C:\\WORK\\"},
      {"..", "C:\\"},
      {"sub\\.", "C:\\WORK\\SUB\\"},
      {"sub\\..", "C:\\WORK\\"},
      {".\\sub\\.\\x", "C:\\WORK\\SUB\\X"},
      {"a\\b\\..\\..\\x", "C:\\WORK\\X"},
      {" my fil .b  ", "C:\\WORK\\ MY FIL .B  "},  // blanks count, trailing ones too
      {"my files", "C:\\WORK\\MY FILES"},
      {"my filesx", "C:\\WORK\\MY FILES.X"},
      {"ab .c ", "C:\\WORK\\AB .C "},
      {"caf\x82.\xE1", "C:\\WORK\\CAF\x82.\xE1"},  // codes from 128 up stay as they are
      {"dir*\\x", "C:\\WORK\\DIR*\\X"},            // a wildcard before the last component
      {"x\x7F~!", "C:\\WORK\\X\x7F~!"},
  };
  for (const Example& example : examples) {
    const Shaped shaped = shape(example.name);
    EXPECT_EQ(shaped.error, 0) << example.name;
    EXPECT_EQ(shaped.full, example.full) << example.name;
    EXPECT_FALSE(shaped.wildcard) << example.name;
  }
}

TEST(NameShapingTest, RefusedNamesRaiseBadFileName) {
  // A point is refused once the name has its extension, even if that point was put in by the
  // shaping (longfilename.bin) or follows a dropped character (image.binx.y). Climbing above the
  // root is refused too: WORK is one level, so ..\..\x goes one too far.
  const std::string refused[] = {
      "longfilename.bin",
      "image..bi",
      ".bin",
      "a.b.c",
      "abcdefghi.txt",
      "...",
      "..x\\y",
      "sub\\.x",
      "..\\..\\x",
      "\\..",
      "c:\\sub\\..\\..",
      "image.binx.y",
      "ab:c",
      "x.bin:",
      std::string("a\0b", 3),
      "tab\there",
      "\x1F",
  };
  for (const std::string& name : refused) EXPECT_EQ(shape(name).error, 64) << name;
  // Each character is tried in the name and in the extension. Two letters stand before it because
  // a colon after a single letter would name a drive.
  for (char c : std::string_view("\"+,:;<=>[]|")) {
    EXPECT_EQ(shape(std::string("ab") + c + "d").error, 64) << c;
    EXPECT_EQ(shape(std::string("x.") + c).error, 64) << c;
  }
}

TEST(NameShapingTest, OnlyAWildcardInTheLastComponentIsMarked) {
  EXPECT_TRUE(shape("im?ge.bin").wildcard);
  EXPECT_TRUE(shape("dir\\*.*").wildcard);
  EXPECT_FALSE(shape("d?r\\x").wildcard);
  // The last component is empty here, so the wildcard belongs to a directory and is not marked.
  EXPECT_FALSE(shape("d?r\\").wildcard);
}

// The directory is needed only for a name that does not start at the root, so the same drive gives
// error 68 for a relative name and a full name for a rooted one.
TEST(NameShapingTest, ADriveWithoutACurrentDirectoryIsUnavailable) {
  EXPECT_EQ(shape("b:image.bin").error, 68);
  EXPECT_EQ(shape("b:").error, 68);
  EXPECT_EQ(shape("b:\\image.bin").full, "B:\\IMAGE.BIN");  // no directory needed
  EXPECT_EQ(shape("image.bin", {{'A', "GAMES"}}).error, 68);
}

TEST(NameShapingTest, TheRootDirectoryIsReportedEmpty) {
  // An empty directory must not add a second backslash after the drive.
  EXPECT_EQ(shape("image.bin", {{'C', ""}}).full, "C:\\IMAGE.BIN");
  EXPECT_EQ(shape("c:", {{'C', ""}}).full, "C:\\");
  EXPECT_EQ(shape("..", {{'C', ""}}).error, 64);
}

TEST(NameShapingTest, TheFullNameHoldsAtMost129Characters) {
  const std::string dir120(120, 'd');  // "C:\" + 120 + "\" leaves 5 characters
  EXPECT_EQ(shape("abcde", {{'C', dir120}}).full.size(), 129u);
  EXPECT_EQ(shape("abcdef", {{'C', dir120}}).error, 64);
  EXPECT_EQ(shape("a.bcdefg", {{'C', dir120}}).full.size(), 129u);  // dropped ones don't count
  // Only what remains is counted: the component ab is taken back by the two points, so the length
  // is 124 + 5 = 129 and not 132.
  EXPECT_EQ(shape("ab\\.\\..\\abcde", {{'C', dir120}}).full.size(), 129u);
  EXPECT_EQ(shape("c:", {{'C', std::string(125, 'd')}}).full.size(), 129u);
  EXPECT_EQ(shape("c:", {{'C', std::string(126, 'd')}}).error, 64);  // its own backslash
  EXPECT_EQ(shape("c:", {{'C', std::string(200, 'd')}}).error, 64);
}

TEST(NameShapingTest, TheTypedSpellingKeepsTheUsersCaseAndTheDirectoryPartIsMarked) {
  const auto shaped = [](std::string_view name) {
    return NameShaping::shape(name, 'C',
                              [](char) { return std::optional<std::string>("tmp\\Work"); })
        .name;
  };
  const platform::FileName longName = shaped("Sub\\LongFileName");
  EXPECT_EQ(longName.full, "C:\\tmp\\Work\\SUB\\LONGFILE.NAME");
  EXPECT_EQ(longName.typed, "C:\\tmp\\Work\\Sub\\LongFile.Name");
  // "C:\tmp\Work\" has 12 characters; what follows them was typed by the user. The directory keeps
  // the case it was reported in, even in the full name.
  EXPECT_EQ(longName.fromDirectory, 12u);
  EXPECT_EQ(shaped("..\\x").fromDirectory, 7u);      // "C:\tmp\" is what is left of it
  EXPECT_EQ(shaped("..\\..\\x").fromDirectory, 3u);  // "C:\"
  EXPECT_EQ(shaped("\\x").fromDirectory, 2u);        // only the drive
}

// The directory has 202 characters, yet the limit of 129 still holds for the drive, its backslash
// and the typed part: 3 + 9 * 13 + 9 = 129 passes, and one more f is refused. The directory has
// two levels, so a third step up has nothing left to leave.
TEST(NameShapingTest, AnUncountedDirectoryLeavesTheLimitToTheNameAndCountsTheLevelsClimbed) {
  const auto shaped = [](std::string_view name) {
    return NameShaping::shape(
               name, 'C',
               [](char) { return std::optional<std::string>(std::string(200, 'd') + "\\w"); },
               NameShaping::DirectoryLength::Uncounted)
        .name;
  };
  std::string nine;
  for (int k = 0; k < 9; ++k) nine += "dddddddd.ddd\\";                   // 13 characters each
  EXPECT_EQ(shaped(nine + "fffffff.f").full.size(), 200 + 3 + 3 + 126u);  // "C:\\" and 126 more
  EXPECT_EQ(testing::errorOf([&] { shaped(nine + "ffffffff.f"); }), 64);
  EXPECT_EQ(shaped("x").levelsUp, 0u);
  EXPECT_EQ(shaped("..\\x").levelsUp, 1u);
  EXPECT_EQ(shaped("..\\..\\x").levelsUp, 2u);
  EXPECT_EQ(shaped("..\\..\\x").fromDirectory, 3u);
  EXPECT_EQ(shaped("sub\\..\\x").levelsUp,
            0u);  // a typed component is not a level of the directory
  EXPECT_EQ(testing::errorOf([&] { shaped("..\\..\\..\\x"); }), 64);
  EXPECT_EQ(shaped("\\x").levelsUp, 0u);
}

}  // namespace
}  // namespace tindre
