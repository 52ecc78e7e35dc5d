// A picture display that keeps what it was last asked to show, and where.
#pragma once

#include <optional>

#include "platform/picture_display.h"

namespace tindre::testing {

class RecordingPictures : public platform::PictureDisplay {
 public:
  bool showsPictures() const override { return shows; }
  void showPicture(const platform::PictureBox& box, const platform::IndexedPicture& picture) override {
    shownBox = box;
    shown = picture;
  }
  void hidePicture() override { shown.reset(); }

  bool shows = true;
  std::optional<platform::IndexedPicture> shown;
  platform::PictureBox shownBox;
};

}  // namespace tindre::testing
