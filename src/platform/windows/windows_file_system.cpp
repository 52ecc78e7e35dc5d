#include "platform/windows/windows_file_system.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/windows/wide_text.h"

namespace tindre::platform::windows {
namespace {

constexpr std::array<std::string_view, 4> plainDevices = {"CON", "PRN", "AUX", "NUL"};

// A base name Windows takes for a device in any directory.
bool isDeviceName(std::string_view base) {
  if (std::find(plainDevices.begin(), plainDevices.end(), base) != plainDevices.end()) return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

// The shaped name's last component, less its extension, when that is a device's.
std::optional<std::string_view> deviceOf(std::string_view full) {
  const std::size_t start = full.find_last_of("\\/:");
  std::string_view last = full.substr(start == std::string_view::npos ? 0 : start + 1);
  last = last.substr(0, last.find('.'));
  if (isDeviceName(last)) return last;
  return std::nullopt;
}

// A host path as the command line gave it, in the process's code page.
std::wstring wideOfHostPath(const std::string& path) {
  if (path.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  return wide;
}

// What Windows is asked to open for a shaped name. A name that starts in a drive's current
// directory goes relative to it, so the text of that directory, which may have lost characters
// code page 437 lacks, is never read back.
std::wstring win32PathOf(const FileName& name) {
  if (!name.hostPath.empty()) return wideOfHostPath(name.hostPath);
  if (const auto device = deviceOf(name.full)) {
    return L"\\\\.\\" + wideOf(*device);
  }
  if (name.fromDirectory <= 2 || name.typed.size() < name.fromDirectory) return wideOf(name.typed);
  std::wstring path = wideOf(std::string_view(name.typed).substr(0, 2));  // "X:"
  for (std::size_t level = 0; level < name.levelsUp; ++level) path += L"..\\";
  return path + wideOf(std::string_view(name.typed).substr(name.fromDirectory));
}

DWORD accessOf(AccessCode access) {
  switch (access) {
    case AccessCode::ReadOnly:
      return GENERIC_READ;
    case AccessCode::WriteOnly:
      return GENERIC_WRITE;
    case AccessCode::ReadWrite:
      break;
  }
  return GENERIC_READ | GENERIC_WRITE;
}

bool isDiskFull(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

OVERLAPPED at(std::uint32_t offset) {
  OVERLAPPED position{};
  position.Offset = offset;
  return position;
}

// Transfers are at most one request each: a span longer than a DWORD is cut, and the count says
// how much moved.
DWORD lengthOf(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
}

}  // namespace

FileFailure failureOfWin32Error(std::uint32_t error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return FileFailure::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return FileFailure::PathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_INVALID_HANDLE:  // a handle not opened for this direction
      return FileFailure::AccessDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileFailure::NoFreeHandle;
    case ERROR_CANNOT_MAKE:
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileFailure::NoDirectoryEntry;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileFailure::SharingViolation;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK:
      return FileFailure::PositionRefused;
    case ERROR_WRITE_PROTECT:
      return FileFailure::WriteProtected;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
      return FileFailure::UnrecognisedUnit;
    case ERROR_OUT_OF_PAPER:
      return FileFailure::OutOfPaper;
    case ERROR_WRITE_FAULT:
      return FileFailure::WriteFault;
    case ERROR_NOT_READY:
      return FileFailure::NotReady;
    case ERROR_NOT_DOS_DISK:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
      return FileFailure::UnrecognisedMedia;
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_BAD_COMMAND:
      return FileFailure::DeviceError;
    default:
      return FileFailure::Other;
  }
}

WindowsFileSystem::~WindowsFileSystem() {
  for (HANDLE native : handles_) {
    if (native != nullptr) CloseHandle(native);
  }
}

char WindowsFileSystem::currentDrive() const {
  std::array<wchar_t, MAX_PATH + 1> buffer{};
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  // A current directory on a network share has no letter; C stands in for it.
  if (length < 2 || length > buffer.size() || buffer[1] != L':') return 'C';
  const wchar_t letter = buffer[0];
  if (letter >= L'a' && letter <= L'z') return static_cast<char>(letter - L'a' + 'A');
  return static_cast<char>(letter);
}

bool WindowsFileSystem::currentDirectoryCounts() const {
  return false;  // reached as it is, by a name relative to it
}

std::optional<std::string> WindowsFileSystem::currentDirectory(char drive) const {
  drive = upperCaseLetter(drive);
  if (drive < 'A' || drive > 'Z') return std::nullopt;
  if ((GetLogicalDrives() & (1u << (drive - 'A'))) == 0) return std::nullopt;
  // "X:" alone resolves to the directory Windows keeps current on that drive.
  const wchar_t bare[] = {static_cast<wchar_t>(drive), L':', L'\0'};
  std::wstring full(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(bare, static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return std::nullopt;
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length + 1);
  }
  // Drop "X:\" and a trailing separator.
  std::wstring_view rest(full);
  if (rest.size() < 3 || rest[1] != L':') return std::nullopt;
  rest.remove_prefix(3);
  while (!rest.empty() && rest.back() == L'\\') rest.remove_suffix(1);
  return codePageOf(rest);
}

FileResult<FileHandle> WindowsFileSystem::openPath(const FileName& name, std::uint32_t access,
                                                   std::uint32_t disposition) {
  const std::wstring path = win32PathOf(name);
  // Others may read and write the file meanwhile, as on DOS without sharing.
  HANDLE native = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (native == INVALID_HANDLE_VALUE) return {-1, failureOfWin32Error(GetLastError())};
  return adopt(native, path);
}

FileResult<FileHandle> WindowsFileSystem::adopt(void* native, std::wstring path) {
  auto slot = std::find(handles_.begin(), handles_.end(), nullptr);
  if (slot == handles_.end()) {
    handles_.push_back(native);
    paths_.push_back(std::move(path));
    return {static_cast<FileHandle>(handles_.size() - 1), {}};
  }
  *slot = native;
  const auto index = static_cast<std::size_t>(slot - handles_.begin());
  paths_[index] = std::move(path);
  return {static_cast<FileHandle>(index), {}};
}

// Whether the path a disk file was opened under still leads to it (the same volume and file id):
// a file renamed away and another put in its place leaves the handle on a file no name reaches.
// Where it cannot be told, the write goes on.
bool WindowsFileSystem::stillNamed(FileHandle handle) const {
  HANDLE native = nativeOf(handle);
  if (native == nullptr || GetFileType(native) != FILE_TYPE_DISK) return true;
  const std::wstring& path = paths_[static_cast<std::size_t>(handle)];
  BY_HANDLE_FILE_INFORMATION opened{};
  if (path.empty() || !GetFileInformationByHandle(native, &opened)) return true;
  // No access asked: only the file's identity is read, whoever holds it open.
  HANDLE named =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }
  BY_HANDLE_FILE_INFORMATION reached{};
  const bool known = GetFileInformationByHandle(named, &reached) != 0;
  CloseHandle(named);
  return !known || (opened.dwVolumeSerialNumber == reached.dwVolumeSerialNumber &&
                    opened.nFileIndexHigh == reached.nFileIndexHigh &&
                    opened.nFileIndexLow == reached.nFileIndexLow);
}

void* WindowsFileSystem::nativeOf(FileHandle handle) const {
  if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size()) return nullptr;
  return handles_[static_cast<std::size_t>(handle)];
}

FileResult<FileHandle> WindowsFileSystem::open(const FileName& name, AccessCode access) {
  if (!name.hostPath.empty()) return openHostFile(name.hostPath, access);
  // A directory cannot be opened this way: Windows refuses it with access denied.
  return openPath(name, accessOf(access), OPEN_EXISTING);
}

FileResult<FileHandle> WindowsFileSystem::create(const FileName& name) {
  // Never truncates: a file that appeared since the open keeps its content and is used.
  return openPath(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
}

std::optional<FileFailure> WindowsFileSystem::close(FileHandle handle) {
  HANDLE native = nativeOf(handle);
  if (native == nullptr) return FileFailure::AccessDenied;
  handles_[static_cast<std::size_t>(handle)] = nullptr;
  if (CloseHandle(native)) return std::nullopt;
  return failureOfWin32Error(GetLastError());
}

bool WindowsFileSystem::isCharacterDevice(FileHandle handle) {
  HANDLE native = nativeOf(handle);
  return native != nullptr && GetFileType(native) == FILE_TYPE_CHAR;
}

bool WindowsFileSystem::setRawMode(FileHandle) {
  // A Win32 device handle moves bytes as they are; a console's modes belong to the display.
  return true;
}

Transfer WindowsFileSystem::readAt(FileHandle handle, std::uint32_t offset, std::span<char> bytes) {
  HANDLE native = nativeOf(handle);
  if (native == nullptr) return {0, FileFailure::AccessDenied};
  OVERLAPPED position = at(offset);
  DWORD moved = 0;
  if (ReadFile(native, bytes.data(), lengthOf(bytes.size()), &moved, &position)) {
    return {moved, {}};
  }
  const DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF) return {0, {}};  // at or past the end
  return {0, failureOfWin32Error(error)};
}

Transfer WindowsFileSystem::writeAt(FileHandle handle, std::uint32_t offset,
                                    std::span<const char> bytes) {
  HANDLE native = nativeOf(handle);
  if (native == nullptr) return {0, FileFailure::AccessDenied};
  if (!stillNamed(handle)) return {0, FileFailure::Replaced};
  OVERLAPPED position = at(offset);
  DWORD moved = 0;
  if (WriteFile(native, bytes.data(), lengthOf(bytes.size()), &moved, &position)) {
    return {moved, {}};
  }
  const DWORD error = GetLastError();
  // A medium that cannot take the bytes is told by the count, as for a write that came up short.
  if (isDiskFull(error)) return {moved, {}};
  return {0, failureOfWin32Error(error)};
}

Transfer WindowsFileSystem::read(FileHandle handle, std::span<char> bytes) {
  HANDLE native = nativeOf(handle);
  if (native == nullptr) return {0, FileFailure::AccessDenied};
  DWORD moved = 0;
  if (ReadFile(native, bytes.data(), lengthOf(bytes.size()), &moved, nullptr)) return {moved, {}};
  const DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return {0, {}};
  return {0, failureOfWin32Error(error)};
}

Transfer WindowsFileSystem::write(FileHandle handle, std::span<const char> bytes) {
  HANDLE native = nativeOf(handle);
  if (native == nullptr) return {0, FileFailure::AccessDenied};
  DWORD moved = 0;
  if (WriteFile(native, bytes.data(), lengthOf(bytes.size()), &moved, nullptr)) {
    return {moved, {}};
  }
  const DWORD error = GetLastError();
  if (isDiskFull(error)) return {moved, {}};
  return {0, failureOfWin32Error(error)};
}

// A host path the command line named, as it stands: only a file or a character device holds an
// image, and a missing one stays missing.
FileResult<FileHandle> WindowsFileSystem::openHostFile(const std::string& path, AccessCode access) {
  if (path.empty()) return {-1, FileFailure::FileNotFound};
  const std::wstring wide = wideOfHostPath(path);
  HANDLE native = CreateFileW(wide.c_str(), accessOf(access), FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (native == INVALID_HANDLE_VALUE) return {-1, failureOfWin32Error(GetLastError())};
  const DWORD type = GetFileType(native);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
    CloseHandle(native);  // a pipe holds no image
    return {-1, FileFailure::Other};
  }
  return adopt(native, wide);
}

FileResult<FileHandle> WindowsFileSystem::createNew(const FileName& name) {
  return openPath(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
}

std::optional<FileFailure> WindowsFileSystem::flushToMedium(FileHandle handle) {
  HANDLE native = nativeOf(handle);
  if (native == nullptr) return FileFailure::AccessDenied;
  if (FlushFileBuffers(native)) return std::nullopt;
  const DWORD error = GetLastError();
  return isDiskFull(error) ? FileFailure::NoDirectoryEntry : failureOfWin32Error(error);
}

FileResult<std::uint64_t> WindowsFileSystem::sizeOf(FileHandle handle) {
  HANDLE native = nativeOf(handle);
  if (native == nullptr) return {0, FileFailure::AccessDenied};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(native, &size)) return {0, failureOfWin32Error(GetLastError())};
  return {static_cast<std::uint64_t>(size.QuadPart), {}};
}

std::optional<FileFailure> WindowsFileSystem::lockForWriting(FileHandle handle,
                                                             std::uint32_t offset,
                                                             std::uint32_t length) {
  HANDLE native = nativeOf(handle);
  if (native == nullptr) return FileFailure::AccessDenied;
  OVERLAPPED range = at(offset);
  if (LockFileEx(native, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, length, 0,
                 &range)) {
    return std::nullopt;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return std::nullopt;
  return failureOfWin32Error(error);  // a lock another holds is a lock violation
}

std::optional<FileFailure> WindowsFileSystem::remove(const FileName& name) {
  if (DeleteFileW(win32PathOf(name).c_str())) return std::nullopt;
  return failureOfWin32Error(GetLastError());
}

}  // namespace tindre::platform::windows
