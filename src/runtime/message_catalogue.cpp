// The one table of message numbers and their texts.
#include "runtime/message_catalogue.h"

#include <algorithm>
#include <array>

namespace tindre {
namespace {

// Turns a message number or an error code into fixed text through one table built at compile time.
// A lookup by message number can come back empty, while a lookup by error code first maps the code
// to a message number, goes through the same search and falls back to a general text. The views
// given out point at string literals, so they stay valid for the whole run and nothing is
// allocated, even when the error is that memory ran out.
struct Entry {
  std::uint16_t number;
  std::string_view text;
};

// Sorted by number, so a lookup is a binary search.
constexpr std::array catalogue{
    Entry{0x1002, "Syntax error"},
    Entry{0x1003, "RETURN without GOSUB"},
    Entry{0x1004, "Out of DATA"},
    Entry{0x1005, "Illegal function call"},
    Entry{0x1006, "Overflow"},
    Entry{0x1007, "Out of memory"},
    Entry{0x1009, "Subscript out of range"},
    Entry{0x100A, "Duplicate definition"},
    Entry{0x100B, "Division by zero"},
    Entry{0x100D, "Type mismatch"},
    Entry{0x100E, "Out of string space"},
    Entry{0x1010, "String formula too complex"},
    Entry{0x1013, "No RESUME"},
    Entry{0x1014, "RESUME without error"},
    Entry{0x1018, "Device timeout"},
    Entry{0x1019, "Device fault"},
    Entry{0x101B, "Out of paper"},
    Entry{0x1027, "CASE ELSE expected"},
    Entry{0x1028, "Variable required"},
    Entry{0x1032, "FIELD overflow"},
    Entry{0x1033, "Internal error"},
    Entry{0x1034, "Bad file name or number"},
    Entry{0x1035, "File not found"},
    Entry{0x1036, "Bad file mode"},
    Entry{0x1037, "File already open"},
    Entry{0x1038, "FIELD statement active"},
    Entry{0x1039, "Device I/O error"},
    Entry{0x103A, "File already exists"},
    Entry{0x103B, "Bad record length"},
    Entry{0x103D, "Disk full"},
    Entry{0x103E, "Input past end of file"},
    Entry{0x103F, "Bad record number"},
    Entry{0x1040, "Bad file name"},
    Entry{0x1043, "Too many files"},
    Entry{0x1044, "Device unavailable"},
    Entry{0x1045, "Communication-buffer overflow"},
    Entry{0x1046, "Permission denied"},
    Entry{0x1047, "Disk not ready"},
    Entry{0x1048, "Disk-media error"},
    Entry{0x1049, "Advanced feature unavailable"},
    Entry{0x104A, "Rename across disks"},
    Entry{0x104B, "Path/File access error"},
    Entry{0x104C, "Path not found"},
    Entry{0x10FF, "Unprintable error"},
    Entry{0x8000, "Redo from start"},
    Entry{0x8007, "Hit any key to return to system"},
    Entry{0x8008, " in "},
    Entry{0x800B, "module "},
    Entry{0x800C, " at address "},
    Entry{0x800D, "*Break*"},
    Entry{0x9800, "Requires DOS 2.10 or later"},
    Entry{0x9802, "Out of memory"},
    Entry{0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    Entry{0x9A07, "Out of memory\r\n"},
    Entry{0x9AFF, "\r\nrun-time error "},
};

// An entry put in out of order stops the build here; the binary search could otherwise miss
// entries that are present. Equal numbers pass, and a lookup would then give the first of them.
static_assert(std::is_sorted(catalogue.begin(), catalogue.end(),
                             [](const Entry& a, const Entry& b) { return a.number < b.number; }));

}  // namespace

std::optional<std::string_view> MessageCatalogue::textOf(std::uint16_t number) {
  // Finds the first entry not below the number, which need not be the number itself: 0x1008 has no
  // entry and lands on 0x1009.
  const auto found = std::lower_bound(
      catalogue.begin(), catalogue.end(), number,
      [](const Entry& entry, std::uint16_t wanted) { return entry.number < wanted; });
  // The end is tested first, since a number above 0x9AFF leaves no entry to read.
  if (found == catalogue.end() || found->number != number) return std::nullopt;
  return found->text;
}

std::string_view MessageCatalogue::messageOfError(std::uint16_t code) {
  // Code 7 becomes 0x1007, "Out of memory"; 0x9802 is already a message number and is looked up as
  // it is.
  const std::uint16_t number = code < 256 ? static_cast<std::uint16_t>(0x1000 + code) : code;
  if (auto text = textOf(number)) return *text;
  // Dereferenced without a test, so the table must keep its 0x10FF entry. Code 8 ends here, as
  // does 0x8100.
  return *textOf(message::Unprintable);
}

}  // namespace tindre
