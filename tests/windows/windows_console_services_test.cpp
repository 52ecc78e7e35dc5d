/*
 * Checks the console services while standard input and output are pipes, and checks how
 * environment values are turned into code page 437 bytes. The fixture swaps the process's standard
 * handles before a test constructs its services, then acts as the user at the far ends: feed puts
 * bytes into the input pipe, and written looks at what has reached the output pipe. Everything
 * runs on one thread, so a read or write that had to wait for the other end would hang the test.
 */
#include "platform/windows/windows_console_services.h"

#include <gtest/gtest.h>

#include <string>

namespace tindre::platform::windows {
namespace {

// Standard input and output as the two ends of real pipes, put back afterwards.
class RedirectedConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedInput_ = GetStdHandle(STD_INPUT_HANDLE);
    savedOutput_ = GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_TRUE(CreatePipe(&inputRead_, &inputWrite_, nullptr, 0));
    // The suggested buffer of 65536 bytes lets the few bytes a test writes fit without a reader,
    // since nobody empties the pipe until written is called on the same thread.
    ASSERT_TRUE(CreatePipe(&outputRead_, &outputWrite_, nullptr, 1 << 16));
    SetStdHandle(STD_INPUT_HANDLE, inputRead_);
    SetStdHandle(STD_OUTPUT_HANDLE, outputWrite_);
  }
  // The standard handles go back before the pipe ends are closed, so they do not name a closed
  // handle in between. This also runs after a failed SetUp, when some ends may still be null.
  void TearDown() override {
    SetStdHandle(STD_INPUT_HANDLE, savedInput_);
    SetStdHandle(STD_OUTPUT_HANDLE, savedOutput_);
    for (HANDLE h : {inputRead_, inputWrite_, outputRead_, outputWrite_})
      if (h != nullptr) CloseHandle(h);
  }

  void feed(std::string_view bytes, bool thenEnd) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(inputWrite_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
    // Closing the write end is what makes the reader see the end of input once the bytes are used
    // up. The null keeps TearDown from closing the handle again.
    if (thenEnd) {
      CloseHandle(inputWrite_);
      inputWrite_ = nullptr;
    }
  }
  // What the output pipe holds now, without waiting for more.
  std::string written() {
    DWORD available = 0;
    // Peeking reports the waiting byte count without blocking, whereas ReadFile on an empty pipe
    // would wait while the write end is open.
    if (!PeekNamedPipe(outputRead_, nullptr, 0, nullptr, &available, nullptr) || available == 0)
      return "";
    std::string bytes(available, '\0');
    DWORD got = 0;
    ReadFile(outputRead_, bytes.data(), available, &got, nullptr);
    bytes.resize(got);
    return bytes;
  }

  HANDLE inputRead_ = nullptr, inputWrite_ = nullptr, outputRead_ = nullptr, outputWrite_ = nullptr;

 private:
  HANDLE savedInput_ = nullptr, savedOutput_ = nullptr;
};

TEST_F(RedirectedConsoleTest, PipesAreNoConsole) {
  WindowsConsoleServices console;
  EXPECT_FALSE(console.standardInputIsConsole());
  EXPECT_FALSE(console.standardOutputIsConsole());
}

TEST_F(RedirectedConsoleTest, InputIsReadByteByByteToItsEnd) {
  // The length is given because the zero byte would end a C string. 0xFF and 0 must both come back
  // as values and not be taken for the end.
  feed(std::string_view("a\r\xFF\x00z", 5), true);
  WindowsConsoleServices console;
  EXPECT_EQ(console.readStandardInput(), std::optional<std::uint8_t>('a'));
  // What was not asked for stays in the pipe for whoever reads next.
  char next = 0;
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(inputRead_, &next, 1, &got, nullptr));
  EXPECT_EQ(next, '\r');
  EXPECT_EQ(console.readStandardInput(), std::optional<std::uint8_t>(0xFF));
  EXPECT_EQ(console.readStandardInput(), std::optional<std::uint8_t>(0));
  EXPECT_EQ(console.readStandardInput(), std::optional<std::uint8_t>('z'));
  EXPECT_EQ(console.readStandardInput(), std::nullopt);
  EXPECT_EQ(console.readStandardInput(), std::nullopt) << "the end stays the end";
}

TEST_F(RedirectedConsoleTest, OutputIsGatheredUntilInputIsAwaitedOrFlushed) {
  // The pipe stays open after one byte, so the read below has to return with that byte and not
  // wait for more.
  feed("k", false);
  {
    WindowsConsoleServices console;
    console.writeStandardOutput("prompt? ");
    EXPECT_EQ(written(), "") << "gathered, not yet written";
    EXPECT_EQ(console.readStandardInput(), std::optional<std::uint8_t>('k'));
    EXPECT_EQ(written(), "prompt? ") << "written before the read";
    console.writeStandardOutput(std::string_view("\x00\xE9\r\n", 4));
    console.flushStandardOutput();
    EXPECT_EQ(written(), std::string("\x00\xE9\r\n", 4)) << "bytes unchanged";
    console.writeStandardOutput("last");
    console.pause(std::chrono::milliseconds(0));
    EXPECT_EQ(written(), "last") << "written before a pause";
    console.writeStandardOutput("at the end");
  }
  // Leaving the block destroyed the services, which wrote out what was still gathered.
  EXPECT_EQ(written(), "at the end");
}

TEST(ConsoleEnvironmentTest, ValuesComeInCodePage437) {
  WindowsConsoleServices console;
  // The accented e is code 0x82 and the box corner 0xC9; the euro sign has no code in page 437 and
  // becomes a question mark.
  SetEnvironmentVariableW(L"TINDRE_TEST_VALUE", L"caf\u00e9 \u2554 \u20ac");
  EXPECT_EQ(console.environmentValue("TINDRE_TEST_VALUE"), std::string("caf\x82 \xC9 ?"));
  SetEnvironmentVariableW(L"TINDRE_TEST_VALUE", L"");
  EXPECT_EQ(console.environmentValue("TINDRE_TEST_VALUE"), std::string());
  // A null value deletes the variable.
  SetEnvironmentVariableW(L"TINDRE_TEST_VALUE", nullptr);
  EXPECT_EQ(console.environmentValue("TINDRE_TEST_VALUE"), std::nullopt);
  const std::wstring longValue(1000, L'x');
  SetEnvironmentVariableW(L"TINDRE_TEST_VALUE", longValue.c_str());
  EXPECT_EQ(console.environmentValue("TINDRE_TEST_VALUE"), std::string(1000, 'x'));
  SetEnvironmentVariableW(L"TINDRE_TEST_VALUE", nullptr);
}

}  // namespace
}  // namespace tindre::platform::windows
