#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "files/held_ranges.h"
#include "platform/file_system.h"

namespace tindre {

// One open channel. The mode and the record length are kept as a block of any mode holds them,
// so that a channel of another mode could be told apart; while only the byte-addressed mode
// opens, nothing but the tests reads them.
struct ChannelBlock {
  std::uint8_t channel = 0;
  std::uint8_t mode = 0;  // the byte-addressed mode is 0x20, the only one the system opens
  platform::FileHandle handle{};
  bool isDevice = false;
  std::uint16_t recordLength = 1;    // each record is one byte in the byte-addressed mode
  std::int32_t currentPosition = 0;  // 0-based offset after the last byte transferred
  bool endReached = false;
  bool readOnly = false;  // opened for reading only: the platform refuses its writes
  std::string name;       // the full, shaped name
  // The file as the user named it: the name as typed, or the command line's host path that the
  // typed name stood for.
  std::string givenName;
  bool nameTyped = false;  // givenName is a typed name (code page 437), not a host path
  // The host's own path of the file reached, as the host spells it; empty where it does not tell.
  std::string hostPath;
  // What the handle holds locked for writing: each range is asked for once, held until the close.
  HeldRanges lockedForWriting;
};

// Numbered channels 1..255 to files opened for byte-addressed reading and writing.
class FileChannel {
 public:
  static constexpr std::uint16_t byteAddressedMode = 0x20;
  static constexpr std::int16_t noRecordLength = -1;

  explicit FileChannel(platform::FileSystem& files);
  ~FileChannel();  // closes what is still open, quietly
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;

  // The typed name that stands for a host path the command line gave. Its first open reaches that
  // path as it stands, checked before any name is shaped, and never creates it; any other name, or
  // the same name once more, is shaped and looked up as usual.
  void setAlias(std::string typedName, std::string hostPath);

  // Opens an existing file, or creates a missing one; never truncates.
  void open(std::string_view name, std::int16_t channel, std::int16_t recordLength,
            std::uint16_t mode);
  // Opens a host path as it stands, for reading only; a missing file stays missing (error 53).
  void openForReading(const std::string& hostPath, std::int16_t channel);
  // Reads text's length in bytes from the 1-based position into text; text keeps its length.
  void readAt(std::int16_t channel, std::int32_t position, std::string& text);
  // Writes all of text at the 1-based position, in one request, with no buffer of the channel,
  // and returns once the bytes are on the medium. Nothing is written to a file that the name it
  // was opened under no longer leads to (error 75).
  void writeAt(std::int16_t channel, std::int32_t position, std::string_view text);
  // The same write, left for flush to send to the medium: a batch of writes is flushed once.
  void writeAtUnflushed(std::int16_t channel, std::int32_t position, std::string_view text);
  // How many bytes the last write of any channel put in its file, also when it raised: a medium
  // that fills keeps the bytes it took before the channel is given up (error 61).
  std::size_t lastWriteMoved() const { return lastWriteMoved_; }
  // Sends every write of the channel so far through to the medium. A flush that fails is the
  // writes' failure (one that finds no room is a full medium, as a short write is); nothing on a
  // device, which has no medium.
  void flush(std::int16_t channel);
  // How many bytes the channel's file holds; nothing on a device, which has no length.
  std::optional<std::uint64_t> length(std::int16_t channel);
  // Keeps others from writing length bytes from the 1-based position while the channel stays
  // open: an advisory lock that every writer of this program asks for before it reads what it
  // will write. One that cannot be had is error 70. The channel asks the host only for the bytes
  // it does not hold yet, so a record read again (a run going back to a creature, a record read
  // whole and then once more) is not locked twice. Nothing on a device or a channel that may only
  // read, since nothing is written through it.
  void lockForWriting(std::int16_t channel, std::int32_t position, std::int32_t length);
  // Ends a write that was refused before it reached the file as a write with that outcome ends.
  void refuseWrite(std::int16_t channel, std::int32_t position, std::size_t length,
                   const platform::Transfer& refusal);
  // Whether the name the channel was opened under still leads to its file (true on a device, and
  // where it cannot be told).
  bool stillNamed(std::int16_t channel) const;
  // Called with the channel's number just before each close of a channel (a write that found the
  // medium full included), while its file can still be read; one at a time, null for none.
  void setBeforeClose(std::function<void(std::int16_t channel)> hook) {
    beforeClose_ = std::move(hook);
  }
  // Closes an open channel; its number is free afterwards even when the close fails.
  void close(std::int16_t channel);
  void closeAll();

  // The block of an open channel, or null.
  const ChannelBlock* block(std::int16_t channel) const;

 private:
  struct Opened {
    platform::FileHandle handle{};
    platform::AccessCode access{};
  };
  std::optional<platform::FileName> aliasFor(std::string_view name);
  Opened openFile(const platform::FileName& name);
  platform::FileResult<platform::FileHandle> createAndReopen(const platform::FileName& name,
                                                             platform::AccessCode access);
  ChannelBlock& makeBlock(std::int16_t channel, std::uint16_t mode, platform::FileHandle handle,
                          const std::string& name, std::string_view givenName);
  [[noreturn]] void giveUpAfterShortWrite(std::int16_t channel, ChannelBlock& block);
  ChannelBlock& openBlock(std::int16_t channel);
  void advance(ChannelBlock& block, std::size_t moved);
  void settleWrite(std::int16_t channel, ChannelBlock& block, const platform::Transfer& moved,
                   std::size_t length);

  std::function<void(std::int16_t)> beforeClose_;
  std::size_t lastWriteMoved_ = 0;
  platform::FileSystem& files_;
  std::map<int, ChannelBlock> open_;
  struct Alias {
    std::string typedName;
    std::string hostPath;
  };
  std::optional<Alias> alias_;
};

}  // namespace tindre
