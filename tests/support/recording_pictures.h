// A picture display that keeps what it was last asked to show, and where.
#pragma once

#include <optional>

#include "platform/picture_display.h"

namespace tindre::testing {

class RecordingPictures : public platform::PictureDisplay {
 public:
  bool showsPictures() const override { return shows; }
  platform::PictureRoom roomIn(const platform::PictureBox& box) const override {
    roomAskedFor = box;
    return room;
  }
  void showPicture(const platform::PictureBox& box, const platform::IndexedPicture& picture) override {
    shownBox = box;
    shown = picture;
  }
  void hidePicture() override { shown.reset(); }

  bool shows = true;
  platform::PictureRoom room{1000, 1000};  // room for any sprite side by side, unshrunk
  mutable std::optional<platform::PictureBox> roomAskedFor;
  std::optional<platform::IndexedPicture> shown;
  platform::PictureBox shownBox;
};

}  // namespace tindre::testing
