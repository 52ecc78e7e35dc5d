// A small file read whole: refused at once when it is no file on a disk, read up to a bound.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/windows/wide_text.h"

namespace tindre::platform {
namespace {

using Failure = WholeFile::Failure;

// The message stays empty here, so a caller tells this case by its Failure alone.
const WholeFile tooLong{std::nullopt, {}, Failure::TooLong};
const WholeFile missing{std::nullopt, std::strerror(ENOENT), Failure::Missing};

// Takes the code as read right after the failing call. A bad name or folder counts as missing;
// codes without a case of their own become EIO.
WholeFile failed(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return missing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return {std::nullopt, std::strerror(EACCES), Failure::Other};
    default:
      return {std::nullopt, std::strerror(EIO), Failure::Other};
  }
}

WholeFile readStandardInput(std::size_t limit) {
  // Bytes as they are: the places a refusal names count them.
  _setmode(_fileno(stdin), _O_BINARY);
  WholeFile file;
  std::string text;
  char buffer[65536];
  // fread gives 0 both at the end and on an error, so ferror has to be asked after the loop.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
    // Checked before the append, so the text never passes the limit. With a limit of 100000, a
    // chunk of 65536 fits and a further 40000 is refused, while exactly 100000 bytes pass.
    if (text.size() + got > limit) return tooLong;
    text.append(buffer, got);
  }
  if (std::ferror(stdin)) return {std::nullopt, std::strerror(EIO), Failure::Other};
  file.text = std::move(text);
  return file;
}

// The handle stays the caller's: no return here closes it.
WholeFile readDiskFile(HANDLE handle, std::size_t limit) {
  WholeFile file;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) return failed(GetLastError());
  if (static_cast<unsigned long long>(size.QuadPart) > limit) return tooLong;
  std::string text;
  text.reserve(static_cast<std::size_t>(size.QuadPart) + 1);
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) return failed(GetLastError());
    if (got == 0) break;
    // The file is opened with writing shared, so it may have grown since its size was taken.
    if (text.size() + got > limit) return tooLong;
    text.append(buffer, got);
  }
  file.text = std::move(text);
  return file;
}

}  // namespace

WholeFile readWholeFile(const std::string& path, std::size_t limit) {
  if (path == "-") return readStandardInput(limit);
  const auto wide = windows::wideOfUtf8(path);
  if (!wide) return missing;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  // Asked before the open, since CreateFileW without backup semantics refuses a folder with access
  // denied, which failed() would report as EACCES. When the attributes cannot be read, the open
  // below gives the reason.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return {std::nullopt, std::strerror(EISDIR), Failure::Folder};
  }
  const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failed(GetLastError());
  // A console, NUL or a pipe could keep the read waiting or give bytes without end.
  WholeFile file = GetFileType(handle) == FILE_TYPE_DISK
                       ? readDiskFile(handle, limit)
                       : WholeFile{std::nullopt, "a device, not a file", Failure::Other};
  // By now any error code is already turned into a result, so closing cannot disturb it.
  CloseHandle(handle);
  return file;
}

}  // namespace tindre::platform
