// Pictures from the host's files, read whole (bounded) and handed to the sprite reader.
#include "picture/sprite_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tindre::picture {
namespace {

struct FileBytes {
  std::vector<std::uint8_t> bytes;
  std::string problem;  // the host's words, or "too large"
  bool missing = false;
};

FileBytes bytesOf(const std::string& path) {
  FileBytes read;
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) {
    read.missing = errno == ENOENT;
    read.problem = std::strerror(errno);
    return read;
  }
  std::uint8_t buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
    read.bytes.insert(read.bytes.end(), buffer, buffer + got);
    if (read.bytes.size() > SpriteFiles::maxFileBytes) {
      read.problem = "too large: a sprite's file is at most " +
                     std::to_string(SpriteFiles::maxFileBytes >> 20) + " MiB";
      break;
    }
  }
  if (read.problem.empty() && std::ferror(stream)) read.problem = std::strerror(errno);
  std::fclose(stream);
  return read;
}

bool isFolder(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(std::filesystem::path(path), ignored);
}

}  // namespace

std::variant<std::monostate, Sprite, std::string> SpriteFiles::readFile(const std::string& path) {
  const FileBytes read = bytesOf(path);
  if (read.missing) return std::monostate{};
  if (!read.problem.empty()) return read.problem;
  auto sprite = SpriteReader::read(read.bytes);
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

std::string SpriteFolder::pathFor(std::int16_t creature) const {
  return (std::filesystem::path(folder_) / (std::to_string(creature) + ".png")).string();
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
