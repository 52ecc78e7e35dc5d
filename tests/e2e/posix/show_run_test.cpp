// `tindre --show` as a script and a user at a terminal run it: the built tool on a copy of the
// generated sample image, which must come out of every run exactly as it went in. The copy is the
// build's own: examples/sample.rom is the user's to edit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/posix/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using tindre::testing::PtyOptions;
using tindre::testing::PtyProcess;
using tindre::testing::e2e::slurp;

// Runs the tool with --show on a copy of the sample image and compares its plain lines, JSON and
// terminal colours with known values and with the image's own bytes. The fixture puts the copy
// beside an empty `work` folder, where the tool runs, and TearDown checks that the copy kept its
// bytes and time stamp. Most tests go through run, which captures both outputs in files; the last
// two use a pseudo-terminal, since colour depends on one. JSON output is read into a Json tree by
// JsonReader before its records are compared.
const fs::path builtSample = TINDRE_SAMPLE_ROM;

// A colour is two bytes, low byte first, with five bits each for red, green and blue from the
// bottom up. BB 10 is 0x10BB, giving 27, 5 and 4; widened to eight bits by repeating the top bits,
// these are DE, 29 and 21.
constexpr std::string_view creature1Line =
    "creature 1 at 0xAD45: BB 10 31 2A D3 7C 31 38  normal #DE2921 #8C8C52  shiny #9C31FF "
    "#8C0873";

// Comparing hashes makes a failure print two numbers instead of two 128 KiB strings. The loop
// variable is unsigned so that bytes from 0x80 up are not sign-extended into the hash.
std::uint64_t checksum(const std::string& bytes) {
  std::uint64_t hash = 0xCBF29CE484222325u;  // 64-bit FNV-1a
  for (const unsigned char c : bytes) hash = (hash ^ c) * 0x100000001B3u;
  return hash;
}

// A final newline adds no empty line, and a missing one is made visible so that comparisons fail:
// "a\nb" gives "a" and "b(no newline)". Empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "(no newline)");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Just enough JSON to read the output back: objects, arrays, strings without escapes, integers,
// true and false. Anything else, or trailing text, makes the parse fail.
struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  long long number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;
  // at() throws for a missing key, as it does for a missing item below, so incomplete output fails
  // the test instead of reading as a default value.
  const Json& operator[](const std::string& key) const { return members.at(key); }
  const Json& operator[](std::size_t i) const { return items.at(i); }
};

// A recursive-descent reader: parse looks at the first character that is not white space and calls
// itself for nested values, while at_ moves forward through the text. A reader serves for one
// read, because at_ is not set back, and a failed read can leave the value partly filled.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}
  // White space may follow the value, such as the newline that ends the output, but anything else
  // left over fails the read.
  bool read(Json& value) {
    if (!parse(value)) return false;
    skip();
    return at_ == text_.size();
  }

 private:
  void skip() {
    while (at_ < text_.size() && std::string_view(" \n\r\t").find(text_[at_]) != std::string::npos)
      ++at_;
  }
  // On a mismatch at_ moves past white space at most, so the caller can go on to try another
  // character.
  bool take(char c) {
    skip();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool word(std::string_view w) {
    skip();
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  bool string(std::string& out) {
    if (!take('"')) return false;
    const std::size_t end = text_.find('"', at_);
    // The search stops at the first quote, which would cut a string short at an escaped one. The
    // backslash before that quote is then inside the piece, so the read fails rather than
    // returning half a string.
    if (end == std::string::npos || text_.substr(at_, end - at_).find('\\') != std::string::npos)
      return false;
    out = std::string(text_.substr(at_, end - at_));
    at_ = end + 1;
    return true;
  }
  // Expects a fresh value, since array items are appended to what is there.
  bool parse(Json& value) {
    skip();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '[') {
      value.kind = Json::Kind::Array;
      ++at_;
      // The empty array is settled first because the loop demands a value on each pass. That also
      // refuses "[1,]", where parse meets the bracket and finds no digits.
      if (take(']')) return true;
      do {
        value.items.emplace_back();
        if (!parse(value.items.back())) return false;
      } while (take(','));
      return take(']');
    }
    if (c == '{') {
      value.kind = Json::Kind::Object;
      ++at_;
      if (take('}')) return true;
      do {
        std::string key;
        // The duplicate check has to come before members[key] below, which would insert the key.
        if (!string(key) || !take(':') || value.members.contains(key)) return false;
        if (!parse(value.members[key])) return false;
      } while (take(','));
      return take('}');
    }
    if (c == '"') {
      value.kind = Json::Kind::String;
      return string(value.text);
    }
    for (const bool truth : {true, false}) {
      if (word(truth ? "true" : "false")) {
        value.kind = Json::Kind::Bool;
        value.boolean = truth;
        return true;
      }
    }
    std::size_t end = at_;
    while (end < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[end])) != 0)) ++end;
    // Whatever starts with no digit ends here, including null and a minus sign. For 1.5 the 1 is
    // taken and the caller then fails on the point.
    if (end == at_) return false;
    value.kind = Json::Kind::Number;
    value.number = std::stoll(std::string(text_.substr(at_, end - at_)));
    at_ = end;
    return true;
  }

  // A view, so the text has to outlive the reader.
  std::string_view text_;
  std::size_t at_ = 0;
};

// status is the raw value from waitpid, so a tool killed by a signal matches no exit code, and
// neither does the initial -1.
struct ShowOutcome {
  int status = -1;
  std::string out;
  std::string err;
  bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// The scratch folder of every run of the built tool, and beside it a copy of the sample image that
// every test only reads.
class ShowRunTest : public tindre::testing::e2e::ToolRunTest {
 protected:
  void SetUp() override {
    ToolRunTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(builtSample)) << "the build makes " << builtSample;
    sampleImage = root / "sample.rom";
    fs::copy_file(builtSample, sampleImage);
    sampleBefore = slurp(sampleImage);
    sampleTime = modified(sampleImage);
  }
  void TearDown() override {
    if (!sampleImage.empty()) {
      // Every run only looked: the sample is as it was, to the byte and the time stamp.
      EXPECT_EQ(checksum(slurp(sampleImage)), checksum(sampleBefore));
      EXPECT_EQ(modified(sampleImage), sampleTime);
    }
    ToolRunTest::TearDown();
  }

  // Nanoseconds since the epoch, so a rewrite within the same second still shows: 2 s and 5 ns
  // give 2000000005. A failed stat gives -1.
  static std::int64_t modified(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -1;
    return std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
  }

  // The tool with the arguments, in `work`, in a session of its own, nothing on standard input and
  // both outputs to files.
  ShowOutcome run(const std::vector<std::string>& arguments) const {
    ShowOutcome result;
    result.status = runWithFiles(arguments, "", nullptr, {}, true);
    result.out = slurp(root / "output");
    result.err = slurp(root / "errors");
    return result;
  }

  fs::path sampleImage;
  std::string sampleBefore;
  std::int64_t sampleTime = 0;
};

TEST_F(ShowRunTest, OneCreatureIsOnePlainLine) {
  // Without a number the tool shows creature 1, so both forms must print the same line.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--show", sampleImage.string()}, {"--show", sampleImage.string(), "1"}}) {
    const ShowOutcome result = run(arguments);
    EXPECT_TRUE(result.exitedWith(0)) << result.status;
    EXPECT_EQ(result.out, std::string(creature1Line) + "\n");
    EXPECT_EQ(result.err, "");
  }
  EXPECT_TRUE(fs::is_empty(work));
}

// The range's plain lines and its JSON tell the same records: the same bytes, offsets and colours.
TEST_F(ShowRunTest, ARangeAsLinesAndAsJsonAgree) {
  const ShowOutcome plain = run({"--show", sampleImage.string(), "1-20"});
  const ShowOutcome json = run({"--show", sampleImage.string(), "1-20", "--json"});
  ASSERT_TRUE(plain.exitedWith(0) && json.exitedWith(0));
  const std::vector<std::string> lines = linesOf(plain.out);
  ASSERT_EQ(lines.size(), 20u);
  // In a range the numbers are padded to a common width, hence the two spaces before 1.
  EXPECT_EQ(lines[0],
            "creature  1 at 0xAD45: BB 10 31 2A D3 7C 31 38  normal #DE2921 #8C8C52  "
            "shiny #9C31FF #8C0873");

  Json records;
  ASSERT_TRUE(JsonReader(json.out).read(records)) << json.out;
  ASSERT_EQ(records.kind, Json::Kind::Array);
  ASSERT_EQ(records.items.size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) {
    const Json& record = records[i];
    const long long creature = static_cast<long long>(i) + 1;
    EXPECT_EQ(record["creature"].number, creature);
    // 44357 is 0xAD45 and a record takes eight bytes, so creature 20 is at 44357 + 152 = 44509, or
    // 0xADDD.
    const long long offset = 44357 + 8 * (creature - 1);
    EXPECT_EQ(record["offset"].number, offset);
    EXPECT_FALSE(record["pastEnd"].boolean);
    ASSERT_EQ(record["bytes"].items.size(), 8u);
    ASSERT_EQ(record["colours"].items.size(), 4u);

    // The line rebuilt from the JSON, and the bytes against the image itself.
    char head[40];
    std::snprintf(head, sizeof head, "creature %2lld at 0x%04llX:", creature, offset);
    std::string line = head;
    for (std::size_t k = 0; k < 8; ++k) {
      const long long byte = record["bytes"][k].number;
      // The cast matters for bytes from 0x80 up: where char is signed, 0xBB would compare as -69.
      EXPECT_EQ(byte, static_cast<unsigned char>(sampleBefore[offset + k])) << creature << "/" << k;
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02llX", byte);
      line += hex;
    }
    const char* names[] = {"normal 1", "normal 2", "shiny 1", "shiny 2"};
    for (std::size_t c = 0; c < 4; ++c) {
      const Json& colour = record["colours"][c];
      EXPECT_EQ(colour["name"].text, names[c]);
      // Low byte first: BB 10 is 187 + 256 * 16 = 4283.
      EXPECT_EQ(colour["value"].number,
                record["bytes"][2 * c].number + 256 * record["bytes"][2 * c + 1].number);
      line += (c == 0 ? "  normal " : c == 2 ? "  shiny " : " ") + colour["rgb"].text;
    }
    EXPECT_EQ(lines[i], line);
  }
  // The loop took the rgb text from the JSON itself, so these literals tie it to known colours.
  EXPECT_EQ(records[0]["colours"][0]["rgb"].text, "#DE2921");
  EXPECT_EQ(records[0]["colours"][3]["rgb"].text, "#8C0873");
}

// The sample is 128 KiB: creature 10839 is its last whole record, 10840 holds its last three bytes.
TEST_F(ShowRunTest, RecordsPastTheEndReadAsZerosAndAreMarked) {
  ASSERT_EQ(sampleBefore.size(), 128u * 1024);
  const ShowOutcome json = run({"--show", "--json", sampleImage.string(), "10839-10841"});
  ASSERT_TRUE(json.exitedWith(0)) << json.err;
  Json records;
  ASSERT_TRUE(JsonReader(json.out).read(records)) << json.out;
  ASSERT_EQ(records.items.size(), 3u);
  // A record that is partly in the file counts as past the end: 10840 starts at 131069 and the
  // file ends at 131072. Record 10839 holds real zeros, so the flag is what tells it from the
  // other two.
  const bool pastEnd[] = {false, true, true};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i]["pastEnd"].boolean, pastEnd[i]) << i;
    for (const Json& byte : records[i]["bytes"].items) EXPECT_EQ(byte.number, 0);
  }
  const ShowOutcome plain = run({"--show", sampleImage.string(), "10840"});
  EXPECT_EQ(plain.out,
            "creature 10840 at 0x1FFFD: 00 00 00 00 00 00 00 00  normal #000000 #000000  shiny "
            "#000000 #000000  (past the end of the file)\n");
  EXPECT_EQ(slurp(sampleImage).size(), 128u * 1024);
}

TEST_F(ShowRunTest, AMissingFileIsRefusedAndNothingIsCreated) {
  const ShowOutcome result = run({"--show", "missing.rom", "1"});
  EXPECT_TRUE(result.exitedWith(1)) << result.status;
  EXPECT_EQ(result.err, "tindre: missing.rom: No such file or directory\n");
  EXPECT_EQ(result.out, "");
  // Unlike an editing run, which creates a missing file, --show must leave the folder empty.
  EXPECT_TRUE(fs::is_empty(work));
}

// A device that gives nothing (a fresh pseudo-terminal master) waits, as the editor's device
// reads do, until a redirected input brings the break byte or ends; other bytes are dropped.
TEST_F(ShowRunTest, ADeviceThatGivesNothingEndsWithARedirectedInputsBreakOrEnd) {
  struct Case {
    std::string input;
    std::string err;
  };
  const Case cases[] = {
      {"ab\x03", "tindre: /dev/ptmx: *Break*\n"},
      {"ab", "tindre: /dev/ptmx: Input past end of file\n"},
  };
  for (const Case& c : cases) {
    // A wait that never ends is cut short, and fails the case, instead of holding the suite.
    const int status = runWithFiles(
        {"--show", "/dev/ptmx", "1"}, c.input,
        [] {
          ::alarm(20);
          return true;
        },
        {}, true);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.err << status;
    EXPECT_EQ(slurp(root / "errors"), c.err);
    EXPECT_EQ(slurp(root / "output"), "");
  }
}

TEST_F(ShowRunTest, UsageErrorsExitWith2) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--show"}, {"--show", sampleImage.string(), "0"}, {"--show", "a", "1", "2"}}) {
    const ShowOutcome result = run(arguments);
    EXPECT_TRUE(result.exitedWith(2)) << arguments.size() << " " << result.status;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
  }
}

// At a colour terminal each colour gets two cells in its exact colour; the terminal is not taken
// over (no alternate screen, settings untouched).
TEST_F(ShowRunTest, AtAColourTerminalEachColourHasItsSwatch) {
  PtyOptions options;
  options.workingDirectory = work;
  // The line takes 92 columns plain and 104 with its swatches, so 80 would wrap it and rowText(1)
  // would hold just a part.
  options.columns = 120;
  options.environment = {{"TERM", "xterm-256color"}, {"NO_COLOR", ""}};
  PtyProcess tool({TINDRE_BINARY, "--show", sampleImage.string(), "1"}, options);
  const int status = tool.waitExit();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto& screen = tool.screen();
  EXPECT_EQ(screen.rowText(1),
            "creature 1 at 0xAD45: BB 10 31 2A D3 7C 31 38  normal    #DE2921    #8C8C52  shiny "
            "   #9C31FF    #8C0873");
  const std::string row = screen.rowText(1);
  const struct {
    const char* hex;
    tindre::platform::Rgb rgb;
  } swatches[] = {
      {"#DE2921", {0xDE, 0x29, 0x21}},
      {"#8C8C52", {0x8C, 0x8C, 0x52}},
      {"#9C31FF", {0x9C, 0x31, 0xFF}},
      {"#8C0873", {0x8C, 0x08, 0x73}},
  };
  for (const auto& swatch : swatches) {
    // find counts from 0 and screen columns from 1. "#DE2921" is found at 57, so it starts in
    // column 58, with its swatch in 55 and 56 and a gap in 57.
    const int hexColumn = static_cast<int>(row.find(swatch.hex)) + 1;
    for (const int column : {hexColumn - 3, hexColumn - 2}) {
      EXPECT_FALSE(screen.backgroundIsDefault(1, column)) << swatch.hex;
      EXPECT_EQ(screen.backgroundAt(1, column), swatch.rgb) << swatch.hex << " " << column;
    }
    // The background must be back to the default before the gap, or the colour would run on under
    // the text.
    EXPECT_TRUE(screen.backgroundIsDefault(1, hexColumn - 1)) << swatch.hex;
    EXPECT_TRUE(screen.backgroundIsDefault(1, hexColumn)) << swatch.hex;
  }
  EXPECT_FALSE(screen.altScreen());
  EXPECT_TRUE(tindre::testing::sameTermios(tool.termiosNow(), tool.initialTermios()));
}

TEST_F(ShowRunTest, WithNoColourOrADumbTerminalTheLineIsPlain) {
  // Either setting is enough by itself: NO_COLOR on a capable terminal, or a terminal type of
  // dumb.
  for (const auto& environment : std::vector<std::vector<std::pair<std::string, std::string>>>{
           {{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}}, {{"TERM", "dumb"}, {"NO_COLOR", ""}}}) {
    PtyOptions options;
    options.workingDirectory = work;
    options.columns = 120;
    options.environment = environment;
    PtyProcess tool({TINDRE_BINARY, "--show", sampleImage.string(), "1"}, options);
    const int status = tool.waitExit();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // This compares the raw bytes and not the screen, so a single escape sequence would fail it.
    // The terminal turns the tool's newline into "\r\n".
    EXPECT_EQ(tool.transcript(), std::string(creature1Line) + "\r\n") << environment[0].second;
  }
}

}  // namespace
