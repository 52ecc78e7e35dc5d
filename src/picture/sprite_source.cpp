// Pictures from the host's files, read whole (bounded) and handed to the sprite reader.
#include "picture/sprite_source.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/whole_file.h"

namespace tindre::picture {
namespace {

std::string tooLarge() {
  return "too large: a sprite's file is at most " +
         std::to_string(SpriteFiles::maxFileBytes >> 20) + " MiB";
}

// The command line's UTF-8 as a path, for joining a folder and a creature's file name: on Windows
// a narrow string would be read in the ANSI code page, which cannot spell every name.
std::filesystem::path hostPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

using Failure = platform::WholeFile::Failure;

// A picture from what was read: nothing where the name leads to nothing, the sprite, or why not.
std::variant<std::monostate, Sprite, std::string> spriteOf(const platform::WholeFile& read) {
  if (read.failure == Failure::Missing) return std::monostate{};
  if (read.failure == Failure::TooLong) return tooLarge();
  if (!read.text) return read.whyNot;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.text->data());
  auto sprite = SpriteReader::read(std::span<const std::uint8_t>(bytes, read.text->size()));
  if (auto* refusal = std::get_if<std::string>(&sprite)) return std::move(*refusal);
  return std::move(std::get<Sprite>(sprite));
}

}  // namespace

std::variant<std::monostate, Sprite, std::string> SpriteFiles::readFile(const std::string& path) {
  return spriteOf(platform::readWholeFile(path, maxFileBytes));
}

std::variant<std::unique_ptr<SpriteSource>, std::string> SpriteFiles::open(const std::string& path) {
  const platform::WholeFile read = platform::readWholeFile(path, maxFileBytes);
  if (read.failure == Failure::Folder)
    return std::unique_ptr<SpriteSource>(std::make_unique<SpriteFolder>(path));
  auto sprite = spriteOf(read);
  if (std::holds_alternative<std::monostate>(sprite)) return path + ": " + std::strerror(ENOENT);
  if (auto* refusal = std::get_if<std::string>(&sprite)) return path + ": " + *refusal;
  return std::unique_ptr<SpriteSource>(
      std::make_unique<OneSprite>(std::move(std::get<Sprite>(sprite))));
}

std::optional<platform::IndexedPicture> looksOf(SpriteSource& sprites, std::int16_t creature,
                                                const RecordBytes& record,
                                                platform::PictureRoom room) {
  const SpriteLookup lookup = sprites.spriteFor(creature);
  if (!lookup.sprite) return std::nullopt;
  return SpriteLooks::fitted(*lookup.sprite, record, room);
}

std::string SpriteFolder::pathFor(std::int16_t creature) const {
  return utf8Of(hostPath(folder_) / (std::to_string(creature) + ".png"));
}

SpriteLookup SpriteFolder::spriteFor(std::int16_t creature) {
  auto [at, added] = found_.try_emplace(creature);
  if (added) at->second = SpriteFiles::readFile(pathFor(creature));
  if (const auto* sprite = std::get_if<Sprite>(&at->second)) return {sprite, {}};
  if (const auto* refusal = std::get_if<std::string>(&at->second))
    return {nullptr, pathFor(creature) + ": " + *refusal};
  return {};
}

}  // namespace tindre::picture
