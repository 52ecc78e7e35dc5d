#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "picture/sprite.h"

namespace tindre::picture {

// A creature's picture as a sprite source finds it: the sprite, or none, with the reason when a
// picture was there but could not be taken.
struct SpriteLookup {
  const Sprite* sprite = nullptr;
  std::string problem;  // empty when the picture was taken or there is none
};

// The pictures --sprite names: one picture for every creature, or each creature's own.
class SpriteSource {
 public:
  virtual ~SpriteSource() = default;
  virtual SpriteLookup spriteFor(std::int16_t creature) = 0;
};

// One picture, shown for whichever creature.
class OneSprite final : public SpriteSource {
 public:
  explicit OneSprite(Sprite sprite) : sprite_(std::move(sprite)) {}
  SpriteLookup spriteFor(std::int16_t) override { return {&sprite_, {}}; }

 private:
  Sprite sprite_;
};

// A folder's N.png for creature N, each read the first time it is asked for and kept: a creature
// without one has none.
class SpriteFolder final : public SpriteSource {
 public:
  explicit SpriteFolder(std::string folder) : folder_(std::move(folder)) {}
  SpriteLookup spriteFor(std::int16_t creature) override;
  // The path creature N's picture is looked for at.
  std::string pathFor(std::int16_t creature) const;

 private:
  std::string folder_;
  std::map<std::int16_t, std::variant<std::monostate, Sprite, std::string>> found_;
};

// The creature's two looks in the record's colours, laid out for the room, where the source has a
// picture of it.
std::optional<platform::IndexedPicture> looksOf(SpriteSource& sprites, std::int16_t creature,
                                                const RecordBytes& record,
                                                platform::PictureRoom room);

class SpriteFiles {
 public:
  // A file larger than this is refused unread: a sprite's PNG is a few kilobytes, and the largest
  // picture taken needs well under this even with its extra chunks.
  static constexpr std::size_t maxFileBytes = 4 << 20;

  // The source a --sprite path names: a folder's pictures, or the one picture in the file; or why
  // it cannot be one, naming the path ("P.png: 12 colours; a sprite has at most 4").
  static std::variant<std::unique_ptr<SpriteSource>, std::string> open(const std::string& path);
  // The sprite in one file: nothing when the file is not there, else the sprite or why not.
  static std::variant<std::monostate, Sprite, std::string> readFile(const std::string& path);
};

}  // namespace tindre::picture
