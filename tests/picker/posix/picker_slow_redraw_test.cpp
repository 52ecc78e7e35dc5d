// The picker on a display that takes its time over each picture (as a very large terminal does),
// with its keys from the real key source on a pseudo-terminal: a burst longer than one read is
// read as the keys it holds, however long each redraw takes.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "palette/palette_table.h"
#include "picker/picker_image.h"
#include "picker/picker_session.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/terminal_key_source.h"
#include "support/fake_cell_display.h"
#include "support/scratch_directory.h"

namespace {

using namespace tindre;
using namespace std::literals;

// Normal colour 1 is 0x10BB: its red is 27.
constexpr RecordBytes record{0xBB, 0x10, 0x31, 0x2A, 0xD3, 0x7C, 0x31, 0x38};

// Each picture sent takes far longer than the key source's Esc time.
class SlowCellDisplay : public tindre::testing::FakeCellDisplay {
 public:
  void flush() override {
    FakeCellDisplay::flush();
    std::this_thread::sleep_for(10ms);
  }
};

class PickerSlowRedrawTest : public tindre::testing::ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    std::string bytes(PaletteTable::offsetOf(2), '\0');
    for (std::size_t k = 0; k < 8; ++k)
      bytes[PaletteTable::offsetOf(1) + k] = static_cast<char>(record[k]);
    writeFile("image.rom", bytes);
    termios raw{};
    cfmakeraw(&raw);
    if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
      throw std::runtime_error("openpty failed");
  }
  void TearDown() override {
    ::close(master);
    ::close(slave);
    ScratchDirectory::TearDown();
  }
  void type(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master, bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("write to the master failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  int master = -1;
  int slave = -1;
};

TEST_F(PickerSlowRedrawTest, ABurstOfWheelTurnsIsReadWholeThroughSlowRedraws) {
  platform::posix::PosixFileSystem files;
  picker::PickerImage image{files, files, "image.rom", false};
  ASSERT_FALSE(image.open());
  auto shown = image.read(1);
  ASSERT_TRUE(std::holds_alternative<RecordBytes>(shown));
  SlowCellDisplay display;
  platform::posix::TerminalKeySource keys(slave, -1, {}, 2ms);
  picker::PickerSession session{display, keys, image,
                                {"image.rom", 0, picker::ColourShowing::Exact}};
  // 25 turns down on the focused bar (11 bytes each, so that the first read of 256 ends inside
  // one), then the write and the end.
  std::string burst;
  for (int i = 0; i < 25; ++i) burst += "\x1b[<65;10;1M";
  type(burst + "wq");
  // Should the picker wait for more, it is given its way out after a while.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!ended.wait_for(lock, 10s, [&] { return done; })) type("dqdq");
  });
  display.enterPicture();
  session.run(picker::freshState(1, std::get<RecordBytes>(shown)));
  {
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  ended.notify_one();
  watchdog.join();
  const std::string written = readFile("image.rom").substr(PaletteTable::offsetOf(1), 2);
  EXPECT_EQ(static_cast<unsigned char>(written[0]) & 31, 2u) << "27 less 25 turns";
  EXPECT_EQ(static_cast<unsigned char>(written[1]), 0x10u);
}

}  // namespace
