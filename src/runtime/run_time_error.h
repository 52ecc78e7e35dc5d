#pragma once

#include <cstdint>
#include <exception>
#include <optional>

namespace tindre {

// Where a failing call stands in the program, printed as SSSS:OOOO in the fatal report.
struct CallAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const CallAddress&, const CallAddress&) = default;
};

// Every failure a facility detects, named by its 16-bit code. Raised, never returned.
class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(std::uint16_t code) noexcept : code_(code) {}

  // Throws; line entry's conversion hook catches it around a typed line, main catches the rest.
  [[noreturn]] static void raise(std::uint16_t code) { throw RunTimeError(code); }

  std::uint16_t code() const noexcept { return code_; }
  const std::optional<CallAddress>& address() const noexcept { return address_; }
  // The first call site that the error passes through names the failing call; later ones don't.
  void markAddress(CallAddress address) noexcept {
    if (!address_) address_ = address;
  }
  const char* what() const noexcept override { return "tindre run-time error"; }

 private:
  std::uint16_t code_;
  std::optional<CallAddress> address_;
};

// The error numbers the system's own facilities raise.
namespace error {
inline constexpr std::uint16_t IllegalFunctionCall = 5;
inline constexpr std::uint16_t Overflow = 6;
inline constexpr std::uint16_t OutOfMemory = 7;
inline constexpr std::uint16_t DivisionByZero = 11;
inline constexpr std::uint16_t TypeMismatch = 13;
inline constexpr std::uint16_t OutOfStringSpace = 14;
inline constexpr std::uint16_t DeviceTimeout = 24;
inline constexpr std::uint16_t DeviceFault = 25;
inline constexpr std::uint16_t OutOfPaper = 27;
inline constexpr std::uint16_t BadFileNameOrNumber = 52;
inline constexpr std::uint16_t FileNotFound = 53;
inline constexpr std::uint16_t BadFileMode = 54;
inline constexpr std::uint16_t FileAlreadyOpen = 55;
inline constexpr std::uint16_t DeviceIoError = 57;
inline constexpr std::uint16_t DiskFull = 61;
inline constexpr std::uint16_t InputPastEndOfFile = 62;
inline constexpr std::uint16_t BadRecordNumber = 63;
inline constexpr std::uint16_t BadFileName = 64;
inline constexpr std::uint16_t TooManyFiles = 67;
inline constexpr std::uint16_t DeviceUnavailable = 68;
inline constexpr std::uint16_t PermissionDenied = 70;
inline constexpr std::uint16_t DiskNotReady = 71;
inline constexpr std::uint16_t DiskMediaError = 72;
inline constexpr std::uint16_t PathFileAccessError = 75;
inline constexpr std::uint16_t PathNotFound = 76;
// Codes outside the run-time error range.
inline constexpr std::uint16_t Break = 0x800D;
// The terminal went away under the program (a hang-up); no message of the catalogue, no report.
inline constexpr std::uint16_t TerminalClosed = 0x8100;
inline constexpr std::uint16_t RequiresNewerSystem = 0x9800;
inline constexpr std::uint16_t StartUpOutOfMemory = 0x9802;
}  // namespace error

}  // namespace tindre
