#include "platform/windows/windows_file_system.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/vt/entry_lookup.h"
#include "platform/windows/console_restore.h"
#include "platform/windows/wide_text.h"

namespace tindre::platform::windows {
namespace {

constexpr std::array<std::string_view, 6> plainDevices = {"CON", "PRN",    "AUX",
                                                          "NUL", "CONIN$", "CONOUT$"};

// A base name Windows takes for a device in any directory.
bool isDeviceName(std::string_view base) {
  if (std::find(plainDevices.begin(), plainDevices.end(), base) != plainDevices.end()) return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

// The last component of a name, less its extension, when that is a device's (in upper case).
std::optional<std::string> deviceOf(std::string_view name) {
  const std::size_t start = name.find_last_of("\\/:");
  std::string_view last = name.substr(start == std::string_view::npos ? 0 : start + 1);
  last = last.substr(0, last.find('.'));
  std::string upper;
  for (char c : last) upper += upperCaseLetter(c);
  if (isDeviceName(upper)) return upper;
  return std::nullopt;
}

// The device's own name for CreateFileW; the console's two are reached by their names alone.
std::wstring win32DevicePath(const std::string& device) {
  if (device.starts_with("CON") && device.size() > 3) return wideOf(device);
  return L"\\\\.\\" + wideOf(device);
}

// Windows drops a trailing dot or blank from each component, so "image.rom." would open
// "image.rom"; such a component names no file here, as on POSIX.
bool hasComponentWindowsWouldCut(std::wstring_view path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(path.find_first_of(L"\\/", start), path.size());
    const std::wstring_view part = path.substr(start, end - start);
    if (part != L"." && part != L".." && (part.ends_with(L'.') || part.ends_with(L' ')))
      return true;
    if (end == path.size()) return false;
    start = end + 1;
  }
}

// A host path as the command line gave it, UTF-8 from the command line's UTF-16.
FileResult<std::wstring> win32HostPathOf(const std::string& path) {
  if (const auto device = deviceOf(path)) return {win32DevicePath(*device), {}};
  std::optional<std::wstring> wide = wideOfUtf8(path);
  if (!wide || wide->empty() || hasComponentWindowsWouldCut(*wide)) {
    return {{}, FileFailure::FileNotFound};
  }
  return {std::move(*wide), {}};
}

// The entries of a directory offered to the lookup of one component. A directory that may be
// searched but not listed is asked for the exact spellings alone.
vt::EntryLookup findEntry(const std::wstring& directory, const vt::NameComponent& component) {
  vt::EntryLookup lookup(component);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW((directory + L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      for (const std::string& spelling : lookup.spellingsToProbe()) {
        const auto wide = wideOfUtf8(spelling);
        if (wide && GetFileAttributesW((directory + *wide).c_str()) != INVALID_FILE_ATTRIBUTES) {
          lookup.offer(spelling);
          break;
        }
      }
    } else if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
      lookup.refuse(failureOfWin32Error(error));
    }
    return lookup;
  }
  do {
    const auto name = utf8Of(found.cFileName);  // a name no UTF-8 can spell is never reached
    if (name && lookup.offer(*name)) break;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return lookup;
}

// What Windows is asked to open for a shaped name: each component looked up by the rule both
// platforms share, and where none matches, the typed spelling, which Windows may still know (its
// own short names, "PALETT~1"), or makes. A name that starts in a drive's current directory goes
// relative to it ("X:NAME", climbing with ".."), so the text of that directory, which may have
// lost characters code page 437 lacks, is never read back.
FileResult<std::wstring> win32PathOf(const FileName& name) {
  if (!name.hostPath.empty()) return win32HostPathOf(name.hostPath);
  if (const auto device = deviceOf(name.full)) return {win32DevicePath(*device), {}};
  if (name.typed.size() < 2) return {wideOf(name.typed), {}};
  const vt::ComponentWalk walk = vt::walkOf(name);
  std::wstring path = wideOf(std::string_view(name.typed).substr(0, 2));  // "X:"
  if (walk.fromRoot) {
    path += L'\\';
  } else {
    for (std::size_t level = 0; level < name.levelsUp; ++level) path += L"..\\";
  }
  for (std::size_t k = 0; k < walk.components.size(); ++k) {
    const vt::NameComponent& component = walk.components[k];
    const auto entry = findEntry(path, component).result();
    if (entry.failure) return {{}, entry.failure};
    const auto stored = entry.value ? wideOfUtf8(*entry.value) : std::nullopt;
    path += stored ? *stored : wideOf(component.typed);
    if (k + 1 < walk.components.size() || walk.namesDirectory) path += L'\\';
  }
  return {std::move(path), {}};
}

// The identity of the file a path leads to (its volume and file id), read with no access asked,
// whoever holds it open.
std::optional<BY_HANDLE_FILE_INFORMATION> identityOf(const std::wstring& path) {
  HANDLE native =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (native == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION identity{};
  const bool known = GetFileInformationByHandle(native, &identity) != 0;
  CloseHandle(native);
  if (!known) return std::nullopt;
  return identity;
}

// A device reached as "\\.\NAME" (not the console's own, which takes no overlapped transfer):
// its transfers are overlapped, so that the break key can end a wait that never ends.
bool isWaitableDevice(std::wstring_view path) {
  return path.starts_with(L"\\\\.\\") && path != L"\\\\.\\CON";
}

DWORD flagsFor(bool waitable) {
  return FILE_ATTRIBUTE_NORMAL | (waitable ? FILE_FLAG_OVERLAPPED : 0);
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

std::optional<FileFailure> writeFailureOfWin32Error(std::uint32_t error) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return std::nullopt;
  return failureOfWin32Error(error);
}

FileFailure failureOfWin32Error(std::uint32_t error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:  // a name no file can hold (a control character, * or ?) names none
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
  // With long paths declared the folder may pass MAX_PATH: a buffer too small is answered with
  // the length it needs (its null included), and the folder may change between the two calls.
  std::wstring folder(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length < folder.size()) {
      folder.resize(length);
      break;
    }
    folder.resize(length);
  }
  // A current directory on a network share has no letter; C stands in for it.
  if (folder.size() < 2 || folder[1] != L':') return 'C';
  const wchar_t letter = folder[0];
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
  const FileResult<std::wstring> path = win32PathOf(name);
  if (path.failure) return {-1, path.failure};
  // Others may read and write the file meanwhile, as on DOS without sharing.
  const bool waitable = isWaitableDevice(path.value);
  HANDLE native = CreateFileW(path.value.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, disposition, flagsFor(waitable), nullptr);
  if (native == INVALID_HANDLE_VALUE) return {-1, failureOfWin32Error(GetLastError())};
  return adopt(native, waitable, path.value);
}

FileResult<FileHandle> WindowsFileSystem::adopt(void* native, bool waitable, std::wstring path) {
  auto slot = std::find(handles_.begin(), handles_.end(), nullptr);
  if (slot == handles_.end()) {
    handles_.push_back(native);
    waitable_.push_back(waitable);
    paths_.push_back(std::move(path));
    return {static_cast<FileHandle>(handles_.size() - 1), {}};
  }
  *slot = native;
  const auto index = static_cast<std::size_t>(slot - handles_.begin());
  waitable_[index] = waitable;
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

void WindowsFileSystem::breakDeviceWaitsWith(HANDLE keys, std::function<bool()> breakTyped,
                                             std::function<void()> onBreak) {
  keyboard_ = keys;
  DWORD mode = 0;
  if (keys == nullptr || GetConsoleMode(keys, &mode)) {
    keyInput_ = KeyInput::Console;
  } else {
    keyInput_ = GetFileType(keys) == FILE_TYPE_PIPE ? KeyInput::Pipe : KeyInput::Always;
  }
  breakTyped_ = std::move(breakTyped);
  onBreak_ = std::move(onBreak);
}

bool WindowsFileSystem::isWaitable(FileHandle handle) const {
  return nativeOf(handle) != nullptr && waitable_[static_cast<std::size_t>(handle)];
}

// A device transfer that may wait for ever (a serial port that answers nothing): the request is
// left pending while the console's input is watched as well, and the break key cancels it.
Transfer WindowsFileSystem::deviceTransfer(HANDLE native, bool writing, void* data, DWORD length) {
  OVERLAPPED request{};
  request.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (request.hEvent == nullptr) return {0, failureOfWin32Error(GetLastError())};
  const BOOL started = writing ? WriteFile(native, data, length, nullptr, &request)
                               : ReadFile(native, data, length, nullptr, &request);
  DWORD error = started ? ERROR_SUCCESS : GetLastError();
  const auto cancel = [&] {
    CancelIoEx(native, &request);
    DWORD cancelled = 0;
    GetOverlappedResult(native, &request, &cancelled, TRUE);  // the buffer is free again
    CloseHandle(request.hEvent);
  };
  bool finished = true;
  try {
    finished = error != ERROR_IO_PENDING || awaitTransfer(request.hEvent);
  } catch (...) {
    cancel();  // the end of a redirected input, raised while the request was pending
    throw;
  }
  if (!finished) {
    cancel();
    onBreak_();  // ends the program
    return {0, FileFailure::DeviceError};
  }
  DWORD moved = 0;
  if (error == ERROR_IO_PENDING || error == ERROR_SUCCESS) {
    error = GetOverlappedResult(native, &request, &moved, TRUE) ? ERROR_SUCCESS : GetLastError();
  }
  CloseHandle(request.hEvent);
  if (error == ERROR_SUCCESS) return {moved, {}};
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return {0, {}};
  if (writing && !writeFailureOfWin32Error(error)) return {moved, {}};
  return {0, failureOfWin32Error(error)};
}

// Whether a redirected standard input has a byte to give, or has ended (which its read then
// tells).
bool WindowsFileSystem::redirectedKeysCame() const {
  if (keyInput_ == KeyInput::Always) return true;
  DWORD waiting = 0;
  return !PeekNamedPipe(keyboard_, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0;
}

// True once the transfer is done; false when the break was typed meanwhile. Keys typed in the
// wait wake it; the break callback takes them and says whether the break was among them.
bool WindowsFileSystem::awaitTransfer(HANDLE done) {
  // A pipe signals nothing when bytes arrive: it is looked at this often, a cost below notice.
  constexpr DWORD pipeLook = 50;
  const bool watched = keyboard_ != nullptr && breakTyped_;
  for (;;) {
    if (watched && keyInput_ != KeyInput::Console) {
      if (WaitForSingleObject(done, 0) == WAIT_OBJECT_0) return true;
      if (redirectedKeysCame()) {
        if (breakTyped_()) return false;
        continue;
      }
      const DWORD woken = WaitForSingleObject(done, pipeLook);
      if (woken != WAIT_TIMEOUT) return true;  // done, or failed
      continue;
    }
    // The break may come as a key or as a control event the handler noted.
    const std::array<HANDLE, 3> waits = {done, keyboard_, controlKeySignal()};
    const DWORD count = watched ? 3 : 1;
    const DWORD woken = WaitForMultipleObjects(count, waits.data(), FALSE, INFINITE);
    if (woken != WAIT_OBJECT_0 + 1 && woken != WAIT_OBJECT_0 + 2) return true;  // done, or failed
    if (breakTyped_()) return false;
  }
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
  if (const auto failure = writeFailureOfWin32Error(error)) return {0, *failure};
  return {moved, {}};
}

Transfer WindowsFileSystem::read(FileHandle handle, std::span<char> bytes) {
  HANDLE native = nativeOf(handle);
  if (native == nullptr) return {0, FileFailure::AccessDenied};
  if (isWaitable(handle))
    return deviceTransfer(native, false, bytes.data(), lengthOf(bytes.size()));
  DWORD moved = 0;
  if (ReadFile(native, bytes.data(), lengthOf(bytes.size()), &moved, nullptr)) return {moved, {}};
  const DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return {0, {}};
  return {0, failureOfWin32Error(error)};
}

Transfer WindowsFileSystem::write(FileHandle handle, std::span<const char> bytes) {
  HANDLE native = nativeOf(handle);
  if (native == nullptr) return {0, FileFailure::AccessDenied};
  if (isWaitable(handle)) {
    return deviceTransfer(native, true, const_cast<char*>(bytes.data()), lengthOf(bytes.size()));
  }
  DWORD moved = 0;
  if (WriteFile(native, bytes.data(), lengthOf(bytes.size()), &moved, nullptr)) {
    return {moved, {}};
  }
  const DWORD error = GetLastError();
  if (const auto failure = writeFailureOfWin32Error(error)) return {0, *failure};
  return {moved, {}};
}

// A host path the command line named, as it stands: only a file or a character device holds an
// image, and a missing one stays missing.
FileResult<FileHandle> WindowsFileSystem::openHostFile(const std::string& path, AccessCode access) {
  const FileResult<std::wstring> wide = win32HostPathOf(path);
  if (wide.failure) return {-1, wide.failure};
  const bool waitable = isWaitableDevice(wide.value);
  HANDLE native =
      CreateFileW(wide.value.c_str(), accessOf(access), FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, flagsFor(waitable), nullptr);
  if (native == INVALID_HANDLE_VALUE) return {-1, failureOfWin32Error(GetLastError())};
  const DWORD type = GetFileType(native);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
    CloseHandle(native);  // a pipe holds no image
    return {-1, FileFailure::Other};
  }
  return adopt(native, waitable, wide.value);
}

FileResult<FileHandle> WindowsFileSystem::createNew(const FileName& name) {
  return openPath(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
}

std::optional<FileFailure> WindowsFileSystem::flushToMedium(FileHandle handle) {
  HANDLE native = nativeOf(handle);
  if (native == nullptr) return FileFailure::AccessDenied;
  if (FlushFileBuffers(native)) return std::nullopt;
  return failureOfWin32Error(GetLastError());
}

// The file's own path as Windows keeps it, relative to the current directory when it lies below
// it, with slashes, in UTF-8: the spelling the POSIX host gives, so that both builds' summaries
// read alike.
std::string WindowsFileSystem::reachedPath(FileHandle handle) const {
  HANDLE native = nativeOf(handle);
  if (native == nullptr || GetFileType(native) != FILE_TYPE_DISK) return {};
  std::wstring path(MAX_PATH + 1, L'\0');
  DWORD length = GetFinalPathNameByHandleW(native, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED);
  if (length >= path.size()) {
    path.resize(length + 1);
    length = GetFinalPathNameByHandleW(native, path.data(), static_cast<DWORD>(path.size()),
                                       FILE_NAME_NORMALIZED);
  }
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  if (path.starts_with(L"\\\\?\\")) path.erase(0, 4);
  std::wstring current(MAX_PATH + 1, L'\0');
  const DWORD currentLength =
      GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  if (currentLength > 0 && currentLength < current.size()) {
    current.resize(currentLength);
    if (!current.ends_with(L'\\')) current += L'\\';
    if (path.size() > current.size() &&
        CompareStringOrdinal(path.data(), static_cast<int>(current.size()), current.data(),
                             static_cast<int>(current.size()), TRUE) == CSTR_EQUAL) {
      path.erase(0, current.size());
    }
  }
  std::replace(path.begin(), path.end(), L'\\', L'/');
  return utf8Of(path).value_or("");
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

FileResult<NameKind> WindowsFileSystem::kindOfName(const std::string& hostPath) {
  const FileResult<std::wstring> path = win32HostPathOf(hostPath);
  if (path.failure) return {NameKind::Missing, path.failure};
  if (path.value.starts_with(L"\\\\.\\")) return {NameKind::Device, {}};
  const DWORD attributes = GetFileAttributesW(path.value.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {NameKind::Missing, {}};
    return {NameKind::Missing, failureOfWin32Error(error)};
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {NameKind::Folder, {}};
  return {NameKind::File, {}};
}

bool WindowsFileSystem::sameFile(const std::string& one, const std::string& other) {
  const FileResult<std::wstring> first = win32HostPathOf(one);
  const FileResult<std::wstring> second = win32HostPathOf(other);
  if (first.failure || second.failure) return false;
  const auto a = identityOf(first.value);
  const auto b = identityOf(second.value);
  return a && b && a->dwVolumeSerialNumber == b->dwVolumeSerialNumber &&
         a->nFileIndexHigh == b->nFileIndexHigh && a->nFileIndexLow == b->nFileIndexLow;
}

FileResult<std::optional<FileHandle>> WindowsFileSystem::createExclusive(
    const std::string& hostPath) {
  const FileResult<std::wstring> path = win32HostPathOf(hostPath);
  if (path.failure) return {std::nullopt, path.failure};
  // CREATE_NEW fails on any entry of that name, a link included.
  HANDLE native = CreateFileW(path.value.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (native == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return {std::nullopt, {}};
    return {std::nullopt, failureOfWin32Error(error)};
  }
  const FileResult<FileHandle> adopted = adopt(native, false, path.value);
  return {adopted.value, adopted.failure};
}

std::optional<FileFailure> WindowsFileSystem::replace(const std::string& from,
                                                      const std::string& to) {
  const FileResult<std::wstring> source = win32HostPathOf(from);
  const FileResult<std::wstring> target = win32HostPathOf(to);
  if (source.failure) return source.failure;
  if (target.failure) return target.failure;
  if (MoveFileExW(source.value.c_str(), target.value.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return std::nullopt;
  }
  return failureOfWin32Error(GetLastError());
}

std::optional<FileFailure> WindowsFileSystem::discard(const std::string& hostPath) {
  const FileResult<std::wstring> path = win32HostPathOf(hostPath);
  if (path.failure) return path.failure;
  if (DeleteFileW(path.value.c_str())) return std::nullopt;
  return failureOfWin32Error(GetLastError());
}

std::optional<FileFailure> WindowsFileSystem::remove(const FileName& name) {
  const FileResult<std::wstring> path = win32PathOf(name);
  if (path.failure) return path.failure;
  if (DeleteFileW(path.value.c_str())) return std::nullopt;
  return failureOfWin32Error(GetLastError());
}

}  // namespace tindre::platform::windows
