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

// The command line's UTF-8 as a path: on Windows a narrow string would be read in the ANSI code
// page, which cannot spell every name.
std::filesystem::path hostPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool isFolder(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(hostPath(path), ignored);
}

}  // namespace

std::variant<std::monostate, Sprite, std::string> SpriteFiles::readFile(const std::string& path) {
  std::error_code ignored;
  const std::filesystem::path name = hostPath(path);
  if (path != "-" && !std::filesystem::exists(name, ignored)) return std::monostate{};
  // A size the host tells is refused in the sprite's own words; the read refuses the rest.
  if (std::filesystem::is_regular_file(name, ignored)) {
    std::error_code unknown;
    const auto size = std::filesystem::file_size(name, unknown);
    if (!unknown && size > maxFileBytes) return tooLarge();
  }
  const platform::WholeFile read = platform::readWholeFile(path, maxFileBytes);
  if (!read.text) return read.whyNot;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.text->data());
  auto sprite = SpriteReader::read(std::span<const std::uint8_t>(bytes, read.text->size()));
  if (auto* refusal = std::get_if<std::string>(&sprite)) return std::move(*refusal);
  return std::move(std::get<Sprite>(sprite));
}

std::variant<std::unique_ptr<SpriteSource>, std::string> SpriteFiles::open(const std::string& path) {
  if (isFolder(path)) return std::unique_ptr<SpriteSource>(std::make_unique<SpriteFolder>(path));
  auto read = readFile(path);
  if (std::holds_alternative<std::monostate>(read)) return path + ": " + std::strerror(ENOENT);
  if (auto* refusal = std::get_if<std::string>(&read)) return path + ": " + *refusal;
  return std::unique_ptr<SpriteSource>(std::make_unique<OneSprite>(std::move(std::get<Sprite>(read))));
}

std::optional<platform::IndexedPicture> looksOf(SpriteSource& sprites, std::int16_t creature,
                                                const RecordBytes& record) {
  const SpriteLookup lookup = sprites.spriteFor(creature);
  if (!lookup.sprite) return std::nullopt;
  return SpriteLooks::sideBySide(*lookup.sprite, record);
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
