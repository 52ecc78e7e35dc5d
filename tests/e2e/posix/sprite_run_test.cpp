// --sprite and --format=png as a user runs them: the sample sprite in the sample image's colours,
// written as a PNG and read back by libpng pixel by pixel, drawn on a terminal as half-block
// cells read back by libvterm, and every picture that cannot be taken refused before the
// terminal is touched. The expected pixels come from the sprite's text source, not from the tool.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/posix/cli_run.h"
#include "picture/png_builder.h"

namespace tindre::testing::e2e {
namespace {

using platform::Rgb;

const fs::path spriteSource = fs::path(TINDRE_SOURCE_DIR) / "examples" / "sprite.txt";
const fs::path builtSprite = TINDRE_SAMPLE_SPRITE;

// The sample image's creature 1: normal #DE2921 #8C8C52, shiny #9C31FF #8C0873.
constexpr Rgb normal1{0xDE, 0x29, 0x21}, normal2{0x8C, 0x8C, 0x52};
constexpr Rgb shiny1{0x9C, 0x31, 0xFF}, shiny2{0x8C, 0x08, 0x73};

struct Pixel {
  bool clear = true;
  Rgb colour;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// The two looks as the source draws them: W and K keep their colours, L takes colour 1 and D
// colour 2 of each look; an eighth of the width between the two looks.
std::vector<std::vector<Pixel>> expectedLooks() {
  std::ifstream in(spriteSource);
  std::map<char, Rgb> legend;
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line.size() == 8 && line[1] == ' ') {
      const unsigned long rgb = std::stoul(line.substr(2), nullptr, 16);
      legend[line[0]] = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                         static_cast<std::uint8_t>(rgb)};
    } else {
      rows.push_back(line);
    }
  }
  const auto pixelOf = [&legend](char c, bool shiny) -> Pixel {
    if (c == '.') return {};
    if (c == 'L') return {false, shiny ? shiny1 : normal1};
    if (c == 'D') return {false, shiny ? shiny2 : normal2};
    return {false, legend.at(c)};
  };
  std::vector<std::vector<Pixel>> looks;
  for (const std::string& row : rows) {
    std::vector<Pixel> line;
    for (const char c : row) line.push_back(pixelOf(c, false));
    line.resize(line.size() + row.size() / 8);
    for (const char c : row) line.push_back(pixelOf(c, true));
    looks.push_back(line);
  }
  return looks;
}

// A PNG read by libpng as RGBA rows; nothing when libpng refuses it (a bad CRC included).
std::optional<std::vector<std::vector<Pixel>>> readPng(const std::string& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> buffer(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return std::nullopt;
  std::vector<std::vector<Pixel>> rows(image.height);
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &buffer[(y * image.width + x) * 4];
      rows[y].push_back(p[3] == 0 ? Pixel{} : Pixel{false, {p[0], p[1], p[2]}});
      if (p[3] != 0 && p[3] != 255) return std::nullopt;  // no pixel is half clear
    }
  }
  return rows;
}

std::vector<std::vector<Pixel>> scaled(const std::vector<std::vector<Pixel>>& rows, int scale) {
  std::vector<std::vector<Pixel>> out;
  for (const auto& row : rows) {
    std::vector<Pixel> line;
    for (const Pixel& p : row) line.insert(line.end(), static_cast<std::size_t>(scale), p);
    out.insert(out.end(), static_cast<std::size_t>(scale), line);
  }
  return out;
}

class SpriteRunTest : public CliRunTest {
 protected:
  void SetUp() override {
    CliRunTest::SetUp();
    ASSERT_TRUE(fs::exists(builtSprite)) << "the build makes " << builtSprite;
    fs::copy_file(TINDRE_SAMPLE_ROM, work / "sample.rom");
    fs::copy_file(builtSprite, work / "sprite.png");
  }
  void writeFile(const fs::path& name, const std::string& bytes) const {
    std::ofstream(work / name, std::ios::binary) << bytes;
  }
};

TEST_F(SpriteRunTest, TheTwoLooksAsAPngReadBackPixelByPixel) {
  for (const int scale : {1, 3}) {
    SCOPED_TRACE(scale);
    const CliOutcome run = this->run({"--show", "--format=png", "--scale=" + std::to_string(scale),
                                      "--sprite", "sprite.png", "sample.rom", "1"});
    ASSERT_TRUE(run.exitedWith(0)) << run.err;
    EXPECT_EQ("", run.err);
    const auto read = readPng(run.out);
    ASSERT_TRUE(read) << "libpng refused the file";
    EXPECT_EQ(scaled(expectedLooks(), scale), *read);
  }
}

TEST_F(SpriteRunTest, WithoutASpriteThePngIsTheFourColoursAsAStrip) {
  const CliOutcome run = this->run({"--show", "--format=png", "sample.rom", "1"});
  ASSERT_TRUE(run.exitedWith(0)) << run.err;
  const auto read = readPng(run.out);
  ASSERT_TRUE(read);
  std::vector<Pixel> row;
  for (const Rgb colour : {normal1, normal2, shiny1, shiny2})
    row.insert(row.end(), 16, Pixel{false, colour});
  EXPECT_EQ(std::vector<std::vector<Pixel>>(16, row), *read);
}

TEST_F(SpriteRunTest, OnATerminalTheLooksFollowTheLinesAsHalfBlockCells) {
  // Wide enough for the line with its swatches on one row.
  const auto tool = startInTerminal({"--show", "--sprite", "sprite.png", "sample.rom", "1"}, 120);
  ASSERT_TRUE(WIFEXITED(tool->waitExit()));
  const VtermScreen& screen = tool->screen();
  EXPECT_EQ(0u, screen.rowText(1).find("creature 1 at 0xAD45: BB 10 31 2A D3 7C 31 38"));
  EXPECT_EQ("creature 1, normal and shiny:", screen.rowText(2));
  const auto looks = expectedLooks();
  for (std::size_t y = 0; y < looks.size(); y += 2) {
    for (std::size_t x = 0; x < looks[y].size(); ++x) {
      const int row = 3 + static_cast<int>(y / 2);  // 1-based, under the two lines
      const int column = 1 + static_cast<int>(x);
      const Pixel upper = looks[y][x];
      const Pixel lower = looks[y + 1][x];
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
      if (upper.clear && lower.clear) {
        EXPECT_EQ(U' ', screen.glyphAt(row, column));
        EXPECT_TRUE(screen.backgroundIsDefault(row, column));
        continue;
      }
      EXPECT_EQ(upper.clear ? U'\u2584' : U'\u2580', screen.glyphAt(row, column));
      EXPECT_EQ(upper.clear ? lower.colour : upper.colour, screen.foregroundAt(row, column));
      if (upper.clear || lower.clear) {
        EXPECT_TRUE(screen.backgroundIsDefault(row, column));
      } else {
        EXPECT_EQ(lower.colour, screen.backgroundAt(row, column));
      }
    }
  }
}

TEST_F(SpriteRunTest, RedirectedTheLinesStayAsTheyAreAndANoteSaysWhy) {
  const CliOutcome plain = run({"--show", "sample.rom", "1-2"});
  const CliOutcome withSprite = run({"--show", "--sprite", "sprite.png", "sample.rom", "1-2"});
  ASSERT_TRUE(withSprite.exitedWith(0)) << withSprite.err;
  EXPECT_EQ(plain.out, withSprite.out);
  EXPECT_EQ("tindre: the pictures are drawn only on a terminal that shows colour; --format=png "
            "writes one to a file\n",
            withSprite.err);
}

TEST_F(SpriteRunTest, APngIsNotWrittenToATerminal) {
  const auto tool = startInTerminal({"--show", "--format=png", "sample.rom", "1"});
  const int status = tool->waitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_EQ("tindre: --format=png writes a picture, not text for a terminal: send standard output "
            "to a file (> OUT.png)\r\n",
            tool->transcript());
}

// Each picture that cannot be taken ends the run before the terminal is touched: the picker on a
// real terminal writes nothing but the one line naming what was found.
TEST_F(SpriteRunTest, APictureThatCannotBeTakenIsRefusedBeforeTheTerminal) {
  std::string twelve;
  for (int k = 0; k < 12; ++k) twelve += std::string{static_cast<char>(k * 20), 0, 0};
  picture::testing::PngParts twelveColours;
  twelveColours.width = 12;
  twelveColours.rows = {twelve};
  writeFile("twelve.png", picture::testing::pngOf(twelveColours));
  writeFile("notes.png", "not a picture at all");
  picture::testing::PngParts wide;
  wide.width = 300;
  wide.colourType = 0;
  wide.rows = {std::string(300, '\0')};
  writeFile("wide.png", picture::testing::pngOf(wide));
  writeFile("huge.png", std::string(std::size_t{5} << 20, '\0'));
  const struct {
    std::string picture;
    std::string line;
  } cases[] = {
      {"twelve.png", "tindre: twelve.png: 12 colours; a sprite has at most 4"},
      {"notes.png", "tindre: notes.png: not a PNG"},
      {"wide.png", "tindre: wide.png: too large: 300x1 pixels; a sprite is at most 256x256"},
      {"absent.png", "tindre: absent.png: No such file or directory"},
      {"huge.png", "tindre: huge.png: too large: a sprite's file is at most 4 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    const auto picker = startInTerminal({"--pick", "--sprite", c.picture, "sample.rom", "1"});
    const int status = picker->waitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(c.line + "\r\n", picker->transcript());
    const auto editor = startInTerminal({"--sprite", c.picture, "sample.rom", "1"});
    EXPECT_TRUE(WIFEXITED(editor->waitExit()));
    EXPECT_EQ(c.line + "\r\n", editor->transcript());
    const CliOutcome show = run({"--show", "--sprite", c.picture, "sample.rom", "1"});
    EXPECT_TRUE(show.exitedWith(1));
    EXPECT_EQ("", show.out);
    EXPECT_EQ(c.line + "\n", show.err);
  }
}

// Whether some cell of the picture (a half block) shows the colour.
bool pictureShows(const VtermScreen& screen, Rgb colour) {
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      const char32_t glyph = screen.glyphAt(row, column);
      if (glyph != U'\u2580' && glyph != U'\u2584') continue;
      if (screen.foregroundAt(row, column) == colour) return true;
      if (!screen.backgroundIsDefault(row, column) && screen.backgroundAt(row, column) == colour)
        return true;
    }
  }
  return false;
}

// The picker draws the looks in the colours being edited: a bar step redraws them at once.
TEST_F(SpriteRunTest, ThePickersPictureTakesABarStepAtOnce) {
  const auto picker = startInTerminal({"--pick", "--sprite", "sprite.png", "sample.rom", "1"}, 100);
  // Stacked, the shiny look's cells come after the normal look's: a read may end between them.
  ASSERT_TRUE(picker->waitFor([](const VtermScreen& s) {
    return pictureShows(s, normal1) && pictureShows(s, shiny1);
  })) << picker->transcript();
  // Right on normal 1's red: 27 becomes 28, #DE2921 becomes #E72921.
  picker->send("\x1b[C");
  const Rgb stepped{0xE7, 0x29, 0x21};
  EXPECT_TRUE(picker->waitFor([&](const VtermScreen& s) {
    return pictureShows(s, stepped) && !pictureShows(s, normal1);
  }));
  EXPECT_TRUE(pictureShows(picker->screen(), shiny1));
}

// The cells right of the bars (the picture's, which draws no full block) that show one of the
// colours, as a half block's foreground or behind a cell: the extent of a look, which alone has
// them there.
struct Extent {
  int top = 1 << 20, bottom = 0, left = 1 << 20, right = 0;
  int rows() const { return bottom - top + 1; }
  int columns() const { return right - left + 1; }
};
Extent extentOf(const VtermScreen& screen, Rgb one, Rgb other) {
  int barsEnd = 0;
  for (int row = 1; row <= screen.rows(); ++row)
    for (int column = 1; column <= screen.columns(); ++column)
      if (screen.glyphAt(row, column) == U'\u2588') barsEnd = std::max(barsEnd, column);
  Extent extent;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = barsEnd + 1; column <= screen.columns(); ++column) {
      const char32_t glyph = screen.glyphAt(row, column);
      const bool behind =
          !screen.backgroundIsDefault(row, column) &&
          (screen.backgroundAt(row, column) == one || screen.backgroundAt(row, column) == other);
      const bool front =
          (glyph == U'\u2580' || glyph == U'\u2584') &&
          (screen.foregroundAt(row, column) == one || screen.foregroundAt(row, column) == other);
      if (!behind && !front) continue;
      extent.top = std::min(extent.top, row);
      extent.bottom = std::max(extent.bottom, row);
      extent.left = std::min(extent.left, column);
      extent.right = std::max(extent.right, column);
    }
  }
  return extent;
}

// In the picker's small room at 80x24 the looks stand stacked, each a third of its size (side by
// side they would have to be a quarter); with more room, side by side at a half. The sprite's
// colours 1 and 2 span 22 of its 32 columns and 26 of its rows.
TEST_F(SpriteRunTest, ThePickersLooksAreLaidOutToShrinkLeast) {
  const struct {
    int columns, rows;
    bool stacked;
    int lookColumns;
  } cases[] = {{80, 24, true, 8}, {120, 40, false, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    const auto picker =
        startInTerminal({"--pick", "--sprite", "sprite.png", "sample.rom", "1"}, c.columns, c.rows);
    ASSERT_TRUE(picker->waitFor([](const VtermScreen& s) {
      return pictureShows(s, normal1) && pictureShows(s, shiny1);
    })) << picker->transcript();
    const Extent normal = extentOf(picker->screen(), normal1, normal2);
    const Extent shiny = extentOf(picker->screen(), shiny1, shiny2);
    EXPECT_EQ(c.lookColumns, normal.columns());
    EXPECT_EQ(normal.columns(), shiny.columns());
    // Stacked, the shiny look may start half a cell lower in its cells than the normal one.
    EXPECT_NEAR(normal.rows(), shiny.rows(), c.stacked ? 1 : 0);
    if (c.stacked) {
      EXPECT_LT(normal.bottom, shiny.top);
      EXPECT_EQ(normal.left, shiny.left);
    } else {
      EXPECT_LT(normal.right, shiny.left);
      EXPECT_EQ(normal.top, shiny.top);
    }
    // Right of the bars, inside the screen.
    EXPECT_GT(normal.left, c.columns / 2);
    EXPECT_LE(std::max(normal.right, shiny.right), c.columns);
    EXPECT_LT(std::max(normal.bottom, shiny.bottom), c.rows);
    picker->send("q");
    EXPECT_TRUE(WIFEXITED(picker->waitExit()));
  }
}

// A folder gives each creature its own N.png: one without shows none, and a bad one among a range
// refuses the whole --show before it prints anything.
TEST_F(SpriteRunTest, AFolderGivesEachCreatureItsOwnPicture) {
  fs::create_directory(work / "sprites");
  fs::copy_file(work / "sprite.png", work / "sprites" / "1.png");
  writeFile("sprites/3.png", "not a picture");
  const CliOutcome one = run({"--show", "--format=png", "--sprite", "sprites", "sample.rom", "1"});
  ASSERT_TRUE(one.exitedWith(0)) << one.err;
  EXPECT_EQ(expectedLooks(), readPng(one.out).value_or(std::vector<std::vector<Pixel>>{}));
  const CliOutcome none = run({"--show", "--format=png", "--sprite", "sprites", "sample.rom", "2"});
  ASSERT_TRUE(none.exitedWith(0)) << none.err;
  EXPECT_EQ(64u, readPng(none.out).value_or(std::vector<std::vector<Pixel>>{{}}).front().size());
  EXPECT_EQ("tindre: creature 2 has no picture: its four colours are written instead\n", none.err);
  const CliOutcome range = run({"--show", "--sprite", "sprites", "sample.rom", "1-3"});
  EXPECT_TRUE(range.exitedWith(1));
  EXPECT_EQ("", range.out);
  EXPECT_EQ("tindre: sprites/3.png: not a PNG\n", range.err);
  const CliOutcome picked = run({"--pick", "--sprite", "sprites", "sample.rom", "3"});
  EXPECT_TRUE(picked.exitedWith(1));
  EXPECT_EQ("tindre: sprites/3.png: not a PNG\n", picked.err);
}

}  // namespace
}  // namespace tindre::testing::e2e
