// --show: records and their colours as lines or JSON, read through the editor's own table.
#include "cli/show_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "cli/shown_records.h"
#include "files/file_channel.h"
#include "palette/gimp_palette.h"
#include "palette/jasc_palette.h"
#include "palette/palette_json.h"
#include "palette/palette_table.h"
#include "picture/picture_export.h"
#include "platform/vt/colour_mapping.h"
#include "platform/vt/picture_encoding.h"
#include "runtime/exit_status.h"
#include "runtime/message_catalogue.h"
#include "runtime/program_stop.h"
#include "runtime/run_time_error.h"
#include "text/code_page_437.h"
#include "text/message_text.h"

namespace tindre::cli {

using text::MessageText;

namespace {

// Prints the colour records of a range of creatures in a file as text lines, JSON, a palette or a
// PNG picture. The run method settles the range and the kind of output first, reads the records
// and closes the file, then looks up pictures, and only after that writes the result, so a refusal
// leaves standard output empty. Records and sprite pointers travel as two vectors matched by
// index, where a null pointer means the creature has no picture. Colour choices are made
// beforehand in outputFor and carried along in ShowOutput.
std::optional<std::int16_t> creatureNumber(std::string_view text) {
  int value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a minus sign, stops quietly at the first character it cannot use and
  // reports a value too large for int in its status, so each case is tested here. "25x" fails
  // because end stops at the x, and 32768 fails the upper bound, which keeps the cast below exact.
  // Leading zeros pass: "007" is 7.
  if (text.empty() || text.front() == '-' || text.front() == '+' || status != std::errc{} ||
      end != text.data() + text.size() || value < 1 || value > 32767) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(value);
}

std::string linesOf(const std::vector<ShownRecord>& records, const ShowOutput& output) {
  // back() needs at least one record. The last creature sets the widths for the whole run, so with
  // 1-251 each number takes three columns.
  const RecordLine line(records.back().creature, output.swatches, output.depth);
  std::string text;
  for (const ShownRecord& record : records) text += line.of(record) + '\n';
  return text;
}

// A GIMP palette's name: the image's own name (without its folders) and the creatures, so that
// palettes of several images do not share one; a control code would end the line, and shows as ?.
std::string paletteName(std::string_view file, const std::vector<ShownRecord>& records) {
  // Either kind of slash ends a folder name, whatever the host; a path without one is used whole.
  const std::size_t slash = file.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? file : file.substr(slash + 1));
  for (char& c : name) {
    // Without the cast, a byte from 0x80 up would be negative where char is signed and would turn
    // into ?, spoiling names in UTF-8.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  const std::string first = std::to_string(records.front().creature);
  if (records.size() == 1) return name + " creature " + first;
  // For creatures 1 to 3 of dir/red.bin this gives "red.bin creatures 1-3".
  return name + " creatures " + first + "-" + std::to_string(records.back().creature);
}

std::string paletteText(const std::vector<ShownRecord>& records, const ShowArguments& arguments,
                        const ShowOutput& output) {
  std::vector<RecordBytes> bytes;
  // Only the two palette formats take bare record bytes; JSON and the text lines need the whole
  // records.
  if (arguments.format == ShowFormat::Gpl || arguments.format == ShowFormat::Pal) {
    for (const ShownRecord& record : records) bytes.push_back(record.bytes);
  }
  switch (arguments.format) {
    case ShowFormat::Text:
      break;
    case ShowFormat::Json:
      return PaletteJson::write(records, arguments.file);
    case ShowFormat::Gpl:
      return GimpPalette::write(bytes, records.front().creature,
                                paletteName(arguments.file, records));
    case ShowFormat::Pal:
      return JascPalette::write(bytes);
    case ShowFormat::Png:
      break;  // a picture, written apart
  }
  return linesOf(records, output);
}

// Each creature's picture, looked up before anything is printed: one that is there but cannot be
// taken refuses the whole command, as a bad picture given alone does.
std::variant<std::vector<const picture::Sprite*>, std::string> spritesOf(
    const std::vector<ShownRecord>& records, picture::SpriteSource& sprites) {
  std::vector<const picture::Sprite*> found;
  for (const ShownRecord& record : records) {
    const picture::SpriteLookup lookup = sprites.spriteFor(record.creature);
    // The first problem ends the search and becomes the result, so the caller gets either all the
    // pointers or one message.
    if (!lookup.problem.empty()) return lookup.problem;
    // A null sprite is pushed too: leaving it out would shift later pictures onto the wrong
    // creatures.
    found.push_back(lookup.sprite);
  }
  return found;
}

// The two looks after the lines, each creature's under its number. Drawn only on a terminal that
// shows colour: redirected, the lines stay as they are without --sprite, so what reads them
// reads them still, and a note on standard error says where the picture went.
std::string looksText(const std::vector<ShownRecord>& records,
                      const std::vector<const picture::Sprite*>& sprites,
                      const ShowOutput& output) {
  std::string text;
  for (std::size_t k = 0; k < records.size(); ++k) {
    // A creature without a picture gets no heading either.
    if (!sprites[k]) continue;
    text += "creature " + std::to_string(records[k].creature) + ", normal and shiny:\n";
    text += ShowCommand::halfBlockLines(
        picture::SpriteLooks::sideBySide(*sprites[k], records[k].bytes), output.depth);
  }
  return text;
}

int writePicture(const ShownRecord& record, const picture::Sprite* sprite,
                 const ShowArguments& arguments, const ShowOutput& output) {
  // With a sprite the picture is its two looks side by side; without one it is a strip of the
  // record's colours, so there is always something to write.
  const platform::IndexedPicture picture =
      sprite ? picture::SpriteLooks::sideBySide(*sprite, record.bytes)
             : picture::SpriteLooks::colourStrip(record.bytes);
  // Checked before any byte goes out, so a refused scale does not leave half a PNG behind.
  if (const auto problem = picture::PictureExport::problemWith(picture, arguments.scale)) {
    output.err("tindre: " + *problem + "\n");
    return exitStatus::usage;
  }
  if (!output.out(picture::PictureExport::png(picture, arguments.scale))) {
    output.err("tindre: standard output: write error\n");
    return exitStatus::failure;
  }
  // The notes go to standard error, since standard output holds the PNG itself, and they leave the
  // exit code at success.
  if (arguments.sprites && !sprite)
    output.err("tindre: creature " + std::to_string(record.creature) +
               " has no picture: its four colours are written instead\n");
  if (record.pastEnd)
    output.err("tindre: creature " + std::to_string(record.creature) +
               "'s record lies past the end of the file\n");
  return exitStatus::success;
}

}  // namespace

std::string ShowCommand::halfBlockLines(const platform::IndexedPicture& picture,
                                        platform::vt::ColourDepth depth) {
  using platform::vt::ColourLayer;
  // Clear pixels leave the terminal's own background; each cell of the picture's own colours
  // sends both of them, so a cell of one colour is a half block like the others.
  const platform::vt::HalfBlocks blocks =
      platform::vt::halfBlocksOf(picture, std::nullopt, platform::vt::OneColourCell::HalfBlock);
  std::string lines;
  for (int row = 0; row < blocks.rows; ++row) {
    // Starts empty for each row because the row before ended with a reset; the first cell
    // therefore always sends its colours.
    std::string last;  // the colours set for the cell before, sent again only when they change
    for (int column = 0; column < blocks.columns; ++column) {
      // Cells are stored row by row: with 10 columns, row 2 and column 3 is cell 23.
      const platform::vt::HalfBlockCell& cell =
          blocks.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(blocks.columns) +
                       static_cast<std::size_t>(column)];
      // The leading 0 clears whatever the cell before had set. Without it, a cell lacking a
      // foreground or background would inherit its neighbour's colour instead of the terminal's
      // own.
      std::string sgr = "\x1b[0";
      if (cell.foreground) {
        sgr += ';';
        platform::vt::appendColourSgr(sgr, depth, ColourLayer::Foreground, *cell.foreground);
      }
      if (cell.background) {
        sgr += ';';
        platform::vt::appendColourSgr(sgr, depth, ColourLayer::Background, *cell.background);
      }
      sgr += 'm';
      // Must come before the move below, which empties sgr.
      if (sgr != last) lines += sgr;
      last = std::move(sgr);
      lines += text::utf8OfCodes(std::string(1, static_cast<char>(cell.code)));
    }
    // The reset before the line end keeps the last cell's background from running on past the
    // picture.
    lines += "\x1b[0m\n";
  }
  return lines;
}

std::optional<CreatureRange> ShowCommand::parseCreatures(std::string_view text) {
  // Splits at the first dash, and creatureNumber refuses what does not fit: "-5" leaves an empty
  // first number, "5-" an empty last one, and "1-2-3" leaves "2-3", which is not wholly a number.
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    const auto only = creatureNumber(text);
    if (!only) return std::nullopt;
    return CreatureRange{*only, *only};
  }
  const auto first = creatureNumber(text.substr(0, dash));
  const auto last = creatureNumber(text.substr(dash + 1));
  // The order is tested only once both numbers exist. "5-5" passes as a range of one, "9-3" does
  // not.
  if (!first || !last || *first > *last) return std::nullopt;
  return CreatureRange{*first, *last};
}

bool ShowCommand::showsColour(const platform::ConsoleServices& console) {
  if (!console.standardOutputIsConsole()) return false;
  const auto noColour = console.environmentValue("NO_COLOR");
  if (noColour && !noColour->empty()) return false;
  const auto term = console.environmentValue("TERM");
  // An unset TERM counts as no colour, just like an empty one.
  return term && !term->empty() && *term != "dumb";
}

ShowOutput ShowCommand::outputFor(const platform::ConsoleServices& console,
                                  std::optional<platform::vt::ColourDepth> asked, TextSink out,
                                  TextSink err) {
  using platform::vt::ColourDepth;
  // The depth can come out as None, asked for or decided; the return below then turns the swatches
  // off even on a colour terminal.
  const ColourDepth depth = asked.value_or(platform::vt::decideColourDepth(
      [&console](std::string_view name) { return console.environmentValue(name); }));
  // An explicit depth wins over NO_COLOR, as for the grid; a terminal is needed all the same.
  const bool colourTerminal =
      asked ? console.standardOutputIsConsole() &&
                  platform::vt::canAddressCursor(
                      [&console](std::string_view name) { return console.environmentValue(name); })
            : showsColour(console);
  // The terminal flag is kept apart from the swatches, so that run refuses a PNG on a terminal
  // without colour as well.
  return {std::move(out), std::move(err), colourTerminal && depth != ColourDepth::None,
          console.standardOutputIsConsole(), depth};
}

std::string ShowCommand::swatch(Rgb rgb, platform::vt::ColourDepth depth) {
  // The two spaces show nothing but the background colour, and the closing reset keeps it off the
  // text that follows.
  std::string text = "\x1b[";
  platform::vt::appendColourSgr(text, depth, platform::vt::ColourLayer::Background, rgb);
  text += "m  \x1b[0m";
  return text;
}

int ShowCommand::run(const ShowArguments& arguments, platform::FileSystem& files,
                     ShowOutput output) {
  const std::optional<CreatureRange> range = parseCreatures(arguments.creatures);
  if (!range) {
    output.err("tindre: --show: not a creature number or range: '" +
               MessageText::printable(arguments.creatures) + "' (try 'tindre --help')\n");
    return exitStatus::usage;
  }
  // Refused before the file is opened, since the answer does not depend on what is in it.
  if (arguments.format == ShowFormat::Png && output.terminal) {
    output.err(
        "tindre: --format=png writes a picture, not text for a terminal: send standard "
        "output to a file (> OUT.png)\n");
    return exitStatus::usage;
  }
  std::vector<ShownRecord> records;
  try {
    FileChannel channels(files);
    channels.openForReading(arguments.file, PaletteTable::imageChannel);
    // The records are held by value, so the channel can be closed before anything is printed.
    records = ShownRecords::read(channels, PaletteTable::imageChannel, *range);
    channels.close(PaletteTable::imageChannel);
  } catch (const RunTimeError& failure) {
    output.err("tindre: " + MessageText::printable(arguments.file) + ": " +
               ShownRecords::reasonOf(failure) + "\n");
    return exitStatus::failure;
  } catch (const ProgramStop&) {  // the break, typed while a device gave nothing
    output.err("tindre: " + MessageText::printable(arguments.file) + ": " +
               std::string(MessageCatalogue::textOf(message::Break).value_or("*Break*")) + "\n");
    return exitStatus::failure;
  }
  // Filled with null so that sprites.front() and the index match with records hold even when
  // --sprite was not given.
  std::vector<const picture::Sprite*> sprites(records.size(), nullptr);
  if (arguments.sprites) {
    auto found = spritesOf(records, *arguments.sprites);
    if (const auto* refusal = std::get_if<std::string>(&found)) {
      output.err("tindre: " + MessageText::printable(*refusal) + "\n");
      return exitStatus::failure;
    }
    sprites = std::move(std::get<std::vector<const picture::Sprite*>>(found));
  }
  // A PNG holds one creature, so a range such as 1-251 writes only creature 1.
  if (arguments.format == ShowFormat::Png)
    return writePicture(records.front(), sprites.front(), arguments, output);
  std::string text = paletteText(records, arguments, output);
  const bool anyPicture = std::any_of(sprites.begin(), sprites.end(), [](auto* s) { return s; });
  // Looks and note exclude each other: with swatches the pictures follow the text, without them
  // only standard error hears of them.
  if (anyPicture && output.swatches) text += looksText(records, sprites, output);
  if (anyPicture && !output.swatches)
    output.err(
        "tindre: the pictures are drawn only on a terminal that shows colour; "
        "--format=png writes one to a file\n");
  // Everything goes out in one call, so a single test covers the whole text; a short write turns
  // into a failing exit code.
  if (!output.out(text)) {
    output.err("tindre: standard output: write error\n");
    return exitStatus::failure;
  }
  return exitStatus::success;
}

}  // namespace tindre::cli
