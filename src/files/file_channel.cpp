// Numbered channels to files, opened for byte-addressed reading and writing.
#include "files/file_channel.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <span>
#include <utility>

#include "files/name_shaping.h"
#include "runtime/run_time_error.h"

namespace tindre {
namespace {

using platform::AccessCode;
using platform::FileFailure;

// Each name has four letters, which is what lets deviceOf look for the colon at index 4 and
// compare the first four characters.
constexpr std::array<std::string_view, 9> deviceNames{"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                      "LPT1", "LPT2", "LPT3", "PIPE"};
constexpr std::string_view pipeDevice = "PIPE";
// The first zero-based position that no longer fits the signed 32 bits of currentPosition; advance
// refuses to reach it.
constexpr std::int64_t positionLimit = std::int64_t{1} << 31;

// "LPT1:" and the like: the device, or nothing for a file name.
std::optional<std::string> deviceOf(std::string_view name) {
  // Five characters are the least that can hold a device and its colon. What follows the colon
  // plays no part: "LPT1:" and "LPT1:x" both give LPT1, while "LPT1" alone is a file name.
  if (name.size() < 5 || name[4] != ':') return std::nullopt;
  std::string device(name.substr(0, 4));
  std::transform(device.begin(), device.end(), device.begin(), platform::upperCaseLetter);
  if (std::find(deviceNames.begin(), deviceNames.end(), device) == deviceNames.end()) {
    return std::nullopt;
  }
  return device;
}

// A hardware condition is raised as it is, whatever the operation was.
std::optional<std::uint16_t> hardwareError(FileFailure failure, bool onDevice) {
  // The two conditions that a disk and a device share get different errors by onDevice. An empty
  // result means the failure is no hardware condition, and the caller maps it by its own
  // operation.
  switch (failure) {
    case FileFailure::WriteProtected:
      return error::PermissionDenied;
    case FileFailure::UnrecognisedUnit:
      return error::DeviceUnavailable;
    case FileFailure::OutOfPaper:
      return error::OutOfPaper;
    case FileFailure::WriteFault:
      return error::DeviceFault;
    case FileFailure::NotReady:
      return onDevice ? error::DeviceTimeout : error::DiskNotReady;
    case FileFailure::UnrecognisedMedia:
      return onDevice ? error::DeviceIoError : error::DiskMediaError;
    case FileFailure::DeviceError:
      return error::DeviceIoError;
    default:
      return std::nullopt;
  }
}

// Returns when the failure is not a hardware one, so the callers' own mapping has to follow. It
// serves the opening steps, where the disk's errors apply.
void raiseIfHardware(FileFailure failure) {
  if (const auto code = hardwareError(failure, false)) RunTimeError::raise(*code);
}

// A refused read, write or close on an open channel.
[[noreturn]] void raiseTransferFailure(FileFailure failure, bool onDevice) {
  // The order decides the error: hardware conditions come first, then whatever else fails on a
  // device is an I/O error, and the remaining cases concern files.
  if (const auto code = hardwareError(failure, onDevice)) RunTimeError::raise(*code);
  if (onDevice) RunTimeError::raise(error::DeviceIoError);
  if (failure == FileFailure::PositionRefused) RunTimeError::raise(error::BadRecordNumber);
  if (failure == FileFailure::SharingViolation) RunTimeError::raise(error::PermissionDenied);
  if (failure == FileFailure::NoFreeHandle) RunTimeError::raise(error::TooManyFiles);
  RunTimeError::raise(error::PathFileAccessError);
}

// Steps from ReadWrite to WriteOnly and from there to ReadOnly. ReadOnly maps to itself, so
// openFile has to stop at ReadOnly before it calls this, or its loop would not end.
AccessCode lowered(AccessCode access) {
  return access == AccessCode::ReadWrite ? AccessCode::WriteOnly : AccessCode::ReadOnly;
}

}  // namespace

FileChannel::FileChannel(platform::FileSystem& files) : files_(files) {}

FileChannel::~FileChannel() {
  // Closes the handles directly rather than through closeAll: close can raise, which a destructor
  // must not do. The hook before closing is therefore not called here, and failures are ignored.
  for (const auto& [number, block] : open_) files_.close(block.handle);
}

void FileChannel::open(std::string_view name, std::int16_t channel, std::int16_t recordLength,
                       std::uint16_t mode) {
  // The order of the checks settles which error a call with several faults raises: the name comes
  // first, then the channel number, then the record length, and the file system is asked to open
  // something only after all of them.
  if (name.empty()) RunTimeError::raise(error::BadFileNameOrNumber);
  // A name the command line gave as a host path is neither a device nor shaped.
  std::optional<platform::FileName> given = aliasFor(name);
  const std::optional<std::string> device = given ? std::nullopt : deviceOf(name);
  std::optional<ShapedName> shaped;
  if (given) {
    shaped = ShapedName{std::move(*given)};
  } else if (!device) {
    shaped = NameShaping::shape(
        name, files_.currentDrive(), [this](char drive) { return files_.currentDirectory(drive); },
        files_.currentDirectoryCounts() ? NameShaping::DirectoryLength::Counted
                                        : NameShaping::DirectoryLength::Uncounted);
    if (shaped->wildcardInLastComponent) RunTimeError::raise(error::BadFileName);
  }
  // Channel -1: an illegal call with a device name, out of range like any other with a file name.
  if (device && channel == -1) RunTimeError::raise(error::IllegalFunctionCall);
  // The range also keeps the number within the single byte that makeBlock stores it in.
  if (channel < 1 || channel > 255) RunTimeError::raise(error::BadFileNameOrNumber);
  if (open_.contains(channel)) RunTimeError::raise(error::FileAlreadyOpen);
  if (recordLength != noRecordLength && recordLength <= 0) {
    RunTimeError::raise(error::IllegalFunctionCall);
  }
  if (device) {
    // No device opens in the byte-addressed mode.
    RunTimeError::raise(*device == pipeDevice ? error::DeviceUnavailable : error::BadFileMode);
  }

  // shaped holds a value here: an alias or a file name filled it, and a device name has already
  // raised.
  const Opened opened = openFile(shaped->name);
  const platform::FileHandle handle = opened.handle;
  const std::string& hostPath = shaped->name.hostPath;
  // For an alias the given name is the host path; otherwise it is the name as the caller passed
  // it.
  ChannelBlock& block = makeBlock(channel, mode, handle, shaped->name.full,
                                  hostPath.empty() ? name : std::string_view(hostPath));
  block.readOnly = opened.access == AccessCode::ReadOnly;
  block.nameTyped = hostPath.empty();
  block.hostPath = files_.reachedPath(handle);
  if (files_.isCharacterDevice(handle)) {
    block.isDevice = true;
    // The entry goes before the error is raised, so the channel number is free again. The erase
    // ends the life of block, which is why the close uses the local handle.
    if (!files_.setRawMode(handle)) {
      open_.erase(channel);
      files_.close(handle);
      RunTimeError::raise(error::DeviceIoError);
    }
  }
}

// Takes the host path as it stands, with no alias, device name or shaping. There is one attempt,
// for reading, and a missing file raises an error instead of being created, unlike in open.
void FileChannel::openForReading(const std::string& hostPath, std::int16_t channel) {
  if (hostPath.empty()) RunTimeError::raise(error::BadFileNameOrNumber);
  if (channel < 1 || channel > 255) RunTimeError::raise(error::BadFileNameOrNumber);
  if (open_.contains(channel)) RunTimeError::raise(error::FileAlreadyOpen);
  platform::FileName name;
  name.full = name.typed = name.hostPath = hostPath;
  const platform::FileResult<platform::FileHandle> opened = files_.open(name, AccessCode::ReadOnly);
  if (opened.failure) {
    raiseIfHardware(*opened.failure);
    // The cases need no break, since raise throws and does not return.
    switch (*opened.failure) {
      case FileFailure::FileNotFound:
        RunTimeError::raise(error::FileNotFound);
      case FileFailure::PathNotFound:
        RunTimeError::raise(error::PathNotFound);
      case FileFailure::AccessDenied:
      case FileFailure::SharingViolation:
        RunTimeError::raise(error::PermissionDenied);
      default:
        RunTimeError::raise(error::PathFileAccessError);
    }
  }
  ChannelBlock& block = makeBlock(channel, byteAddressedMode, opened.value, hostPath, hostPath);
  block.readOnly = true;
  block.hostPath = hostPath;
  block.isDevice = files_.isCharacterDevice(opened.value);
}

ChannelBlock& FileChannel::makeBlock(std::int16_t channel, std::uint16_t mode,
                                     platform::FileHandle handle, const std::string& name,
                                     std::string_view givenName) {
  // The handle is already open and nothing else owns it yet, so running out of memory here has to
  // close it. The erase removes a half-filled entry and does nothing if the entry itself could not
  // be made.
  try {
    ChannelBlock& block = open_[channel];
    block.name = name;
    block.givenName = std::string(givenName);
    block.channel = static_cast<std::uint8_t>(channel);
    block.mode = static_cast<std::uint8_t>(mode & 0xFF);
    block.handle = handle;
    block.recordLength = 1;  // whatever was given: each record is one byte in this mode
    return block;
  } catch (const std::bad_alloc&) {
    open_.erase(channel);
    files_.close(handle);
    RunTimeError::raise(error::OutOfMemory);
  }
}

void FileChannel::setAlias(std::string typedName, std::string hostPath) {
  alias_ = Alias{std::move(typedName), std::move(hostPath)};
}

std::optional<platform::FileName> FileChannel::aliasFor(std::string_view name) {
  // The alias matches the exact typed name and serves one open: its path is moved out and the
  // alias dropped, so the same name opened later goes through deviceOf and shaping. Until then a
  // different name leaves it in place.
  if (!alias_ || name != alias_->typedName) return std::nullopt;
  platform::FileName file;
  file.full = file.typed = std::string(name);
  file.hostPath = std::move(alias_->hostPath);
  alias_.reset();
  return file;
}

// Opens for reading and writing, else writing only, else reading only; creates a missing file.
FileChannel::Opened FileChannel::openFile(const platform::FileName& name) {
  // For a file that may only be read, ReadWrite and WriteOnly are both denied and ReadOnly
  // succeeds. The access that worked is returned with the handle, and open derives readOnly from
  // it.
  AccessCode access = AccessCode::ReadWrite;
  for (;;) {
    platform::FileResult<platform::FileHandle> opened = files_.open(name, access);
    if (opened.failure == FileFailure::FileNotFound) opened = createAndReopen(name, access);
    if (!opened.failure) return {opened.value, access};

    const FileFailure failure = *opened.failure;
    raiseIfHardware(failure);
    if (failure == FileFailure::PathNotFound) RunTimeError::raise(error::PathNotFound);
    if (failure == FileFailure::NoFreeHandle) RunTimeError::raise(error::TooManyFiles);
    // Just a denied access or a sharing conflict can be cured by asking for less, so other
    // failures end the search here.
    if (failure != FileFailure::AccessDenied && failure != FileFailure::SharingViolation) {
      RunTimeError::raise(error::PathFileAccessError);
    }
    // Nothing is left to lower to, so the last refusal becomes the error.
    if (access == AccessCode::ReadOnly) {
      RunTimeError::raise(failure == FileFailure::SharingViolation ? error::PermissionDenied
                                                                   : error::PathFileAccessError);
    }
    access = lowered(access);
  }
}

// The missing file is made empty, its new handle closed at once and the file opened again as
// asked; a refusal of that open goes on down the access codes like any other.
platform::FileResult<platform::FileHandle> FileChannel::createAndReopen(
    const platform::FileName& name, AccessCode access) {
  // The command line's file was there a moment ago; it is not made again, empty.
  if (!name.hostPath.empty()) RunTimeError::raise(error::FileNotFound);
  // Reached for names without a host path. The create is not repeated: its outcome either raises
  // or leads to the reopen below.
  const platform::FileResult<platform::FileHandle> created = files_.create(name);
  if (created.failure) {
    raiseIfHardware(*created.failure);
    if (created.failure == FileFailure::NoDirectoryEntry ||
        created.failure == FileFailure::NoFreeHandle) {
      RunTimeError::raise(error::TooManyFiles);
    }
    if (created.failure == FileFailure::FileNotFound) RunTimeError::raise(error::FileNotFound);
    RunTimeError::raise(error::PathFileAccessError);
  }
  // A close failure that is no hardware condition is passed over; the reopen shows whether the
  // file can be used.
  if (const auto failure = files_.close(created.value)) raiseIfHardware(*failure);

  platform::FileResult<platform::FileHandle> reopened = files_.open(name, access);
  // A refusal is returned rather than raised, so that openFile can go on with the next lower
  // access.
  if (!reopened.failure || reopened.failure == FileFailure::AccessDenied ||
      reopened.failure == FileFailure::SharingViolation) {
    return reopened;
  }
  raiseIfHardware(*reopened.failure);
  if (reopened.failure == FileFailure::NoFreeHandle) RunTimeError::raise(error::TooManyFiles);
  RunTimeError::raise(reopened.failure == FileFailure::FileNotFound ? error::FileNotFound
                                                                    : error::PathFileAccessError);
}

void FileChannel::readAt(std::int16_t channel, std::int32_t position, std::string& text) {
  // Positions count from 1 and are checked before the channel, so a bad position on a closed
  // channel gives BadRecordNumber.
  if (position < 1) RunTimeError::raise(error::BadRecordNumber);
  ChannelBlock& block = openBlock(channel);
  if (text.empty()) return;
  // Kept zero-based and set before the transfer, so a failed read leaves it at the place that was
  // aimed at.
  block.currentPosition = position - 1;
  const std::span<char> bytes(text.data(), text.size());
  // A device is read in sequence and takes no notice of the position.
  const platform::Transfer moved =
      block.isDevice ? files_.read(block.handle, bytes)
                     : files_.readAt(block.handle, static_cast<std::uint32_t>(position - 1), bytes);
  if (moved.failure) raiseTransferFailure(*moved.failure, block.isDevice);
  advance(block, moved.value);
  // Fewer bytes than asked for means the end was met: of 8 characters with 5 bytes left, 5 are
  // filled, endReached is set and the last 3 become code 0.
  block.endReached = moved.value < text.size();
  // Past the end of the file the characters read as code 0, whatever they held.
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(moved.value), text.end(), '\0');
}

void FileChannel::writeAt(std::int16_t channel, std::int32_t position, std::string_view text) {
  // A refused or short write raises inside this call, so the flush below runs just for a write
  // that went through whole.
  writeAtUnflushed(channel, position, text);
  if (!text.empty()) flush(channel);
}

void FileChannel::writeAtUnflushed(std::int16_t channel, std::int32_t position,
                                   std::string_view text) {
  // Cleared before the first check, so a write that is refused does not leave the count of an
  // earlier one behind.
  lastWriteMoved_ = 0;
  if (position < 1) RunTimeError::raise(error::BadRecordNumber);
  ChannelBlock& block = openBlock(channel);
  if (text.empty()) return;
  block.currentPosition = position - 1;
  const std::span<const char> bytes(text.data(), text.size());
  const platform::Transfer moved =
      block.isDevice
          ? files_.write(block.handle, bytes)
          : files_.writeAt(block.handle, static_cast<std::uint32_t>(position - 1), bytes);
  settleWrite(channel, block, moved, text.size());
}

void FileChannel::flush(std::int16_t channel) {
  ChannelBlock& block = openBlock(channel);
  if (block.isDevice) return;  // a device has no medium to send the bytes to
  // What a write said is only true once the bytes are on the medium: a flush that fails is the
  // writes' failure, and one that finds no room is a full medium like a short write.
  if (const auto failure = files_.flushToMedium(block.handle)) {
    // giveUpAfterShortWrite raises DiskFull and does not return; other flush failures go to the
    // line below and leave the channel open.
    if (*failure == FileFailure::NoDirectoryEntry) giveUpAfterShortWrite(channel, block);
    raiseTransferFailure(*failure, false);
  }
}

// Settles a write that is not sent to the file system: the caller supplies the outcome, and the
// same checks, position and errors follow as in writeAtUnflushed.
void FileChannel::refuseWrite(std::int16_t channel, std::int32_t position, std::size_t length,
                              const platform::Transfer& refusal) {
  lastWriteMoved_ = 0;
  if (position < 1) RunTimeError::raise(error::BadRecordNumber);
  ChannelBlock& block = openBlock(channel);
  if (length == 0) return;
  block.currentPosition = position - 1;
  settleWrite(channel, block, refusal, length);
}

void FileChannel::settleWrite(std::int16_t channel, ChannelBlock& block,
                              const platform::Transfer& moved, std::size_t length) {
  // A reported failure leaves the channel open, while a short count without a failure gives it up
  // further down.
  if (moved.failure) raiseTransferFailure(*moved.failure, block.isDevice);
  advance(block, moved.value);
  // Set before the short-write branch raises, so the count of bytes that did go out outlasts the
  // channel.
  lastWriteMoved_ = moved.value;
  block.endReached = false;
  if (moved.value < length) {
    // The channel is given up here, so no flush would follow: the bytes the medium took, and
    // those of earlier writes left for one flush, are sent now. Its failure tells nothing more.
    if (!block.isDevice) (void)files_.flushToMedium(block.handle);
    giveUpAfterShortWrite(channel, block);
  }
}

// The medium is full: the bytes written stay, the channel is given up.
void FileChannel::giveUpAfterShortWrite(std::int16_t channel, ChannelBlock& block) {
  // Copied because erasing the entry destroys block. The hook runs while the channel is still
  // open, and the result of the close is ignored so that the full medium is what gets reported.
  const bool onDevice = block.isDevice;
  if (beforeClose_) beforeClose_(channel);
  files_.close(block.handle);
  open_.erase(channel);
  RunTimeError::raise(onDevice ? error::DeviceIoError : error::DiskFull);
}

std::optional<std::uint64_t> FileChannel::length(std::int16_t channel) {
  const ChannelBlock& block = openBlock(channel);
  if (block.isDevice) return std::nullopt;
  const platform::FileResult<std::uint64_t> size = files_.sizeOf(block.handle);
  if (size.failure) raiseTransferFailure(*size.failure, false);
  return size.value;
}

void FileChannel::lockForWriting(std::int16_t channel, std::int32_t position, std::int32_t length) {
  if (position < 1 || length < 1) RunTimeError::raise(error::BadRecordNumber);
  ChannelBlock& block = openBlock(channel);
  // Nothing can be written to a read-only channel, and a device has no byte ranges, so both return
  // without a lock and without an error.
  if (block.isDevice || block.readOnly) return;
  // The range is zero-based with its end excluded: position 44358 and length 8 give 44357 up to
  // 44365. Parts this channel has already locked are left out, so asking twice for the same record
  // locks it once.
  const auto start = static_cast<std::uint64_t>(position - 1);
  for (const auto& [from, to] : block.lockedForWriting.missing(start, start + length)) {
    if (const auto failure = files_.lockForWriting(block.handle, static_cast<std::uint32_t>(from),
                                                   static_cast<std::uint32_t>(to - from))) {
      raiseTransferFailure(*failure, false);
    }
    // Noted part by part, so if a later part is refused, the earlier ones stay on record as locked
    // and are not requested again.
    block.lockedForWriting.add(from, to);
  }
}

bool FileChannel::stillNamed(std::int16_t channel) const {
  const ChannelBlock* open = block(channel);
  // A channel that is not open and a device both count as still named, so callers get false just
  // for an open file whose name no longer leads to it.
  return !open || open->isDevice || files_.stillNamed(open->handle);
}

void FileChannel::close(std::int16_t channel) {
  auto found = open_.find(channel);
  if (found == open_.end()) RunTimeError::raise(error::BadFileNameOrNumber);
  if (beforeClose_) {
    beforeClose_(channel);
    found = open_.find(channel);  // the hook reads through the channel, which stays open for it
    if (found == open_.end()) return;
  }
  // Handle and kind are copied and the entry erased before the close, so the number is free even
  // when the close fails and raises.
  const platform::FileHandle handle = found->second.handle;
  const bool onDevice = found->second.isDevice;
  open_.erase(found);
  if (const auto failure = files_.close(handle)) raiseTransferFailure(*failure, onDevice);
}

void FileChannel::closeAll() {
  while (!open_.empty()) close(static_cast<std::int16_t>(open_.begin()->first));
}

const ChannelBlock* FileChannel::block(std::int16_t channel) const {
  // Gives null for a channel that is not open, where openBlock raises an error instead.
  const auto found = open_.find(channel);
  return found == open_.end() ? nullptr : &found->second;
}

ChannelBlock& FileChannel::openBlock(std::int16_t channel) {
  const auto found = open_.find(channel);
  if (found == open_.end()) RunTimeError::raise(error::BadFileNameOrNumber);
  return found->second;
}

void FileChannel::advance(ChannelBlock& block, std::size_t moved) {
  // Added in 64 bits so the sum cannot overflow before the test. From 2147483646, one byte gives
  // 2147483647, which still fits; two bytes reach the limit and raise, after the transfer has
  // taken place.
  const std::int64_t next = std::int64_t{block.currentPosition} + static_cast<std::int64_t>(moved);
  if (next >= positionLimit) RunTimeError::raise(error::BadRecordNumber);
  block.currentPosition = static_cast<std::int32_t>(next);
}

}  // namespace tindre
