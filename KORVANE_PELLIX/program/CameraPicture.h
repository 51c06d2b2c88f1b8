#pragma once

#include "platform/avfoundation/CameraFrame.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/ScopedTimer.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

/// What the camera sees in the running program, which has no camera: a picture held up in the
/// scanner's window, shown to every running capture session on the program's clock, so that a
/// scanner, which wants a code seen many times over, reads it within a few seconds. The file is
/// read again whenever it changes, so a new code written over it is the next one seen. Main
/// thread.
class CameraPicture : public std::enable_shared_from_this<CameraPicture> {
 public:
  static std::shared_ptr<CameraPicture> shared();

  /// Seconds between two sightings.
  static constexpr TimeInterval interval = 0.2;

  /// The side of the square a picture is held up in: a code in the scanner's window.
  static constexpr int codeSide = 200;
  /// A document held close: across the whole picture.
  static constexpr int documentSide = 500;
  /// The picture is the camera's whole picture: a side of a document photographed for the photo
  /// road, which is read where its fields lie in it.
  static constexpr int wholePicture = 0;

  /// From now on the camera sees the PNG at `path` (instead of the one before) once it reads,
  /// fitted into a square of `heldSide` (as it is for `wholePicture`); the reason when it cannot
  /// be read now.
  std::optional<std::string> show(const std::filesystem::path& path, int heldSide = codeSide);
  /// What the camera sees; an invalid frame while the file does not read.
  const CameraFrame& frame() const { return frame_; }

  /// The camera's picture around `held`: portrait, the picture fitted into a square where the
  /// scanner's window is, a little above the middle.
  static CameraFrame heldUp(const CameraFrame& held, int heldSide = codeSide);

 private:
  std::optional<std::string> reload();
  void tick();

  std::filesystem::path path_;
  int heldSide_ = codeSide;
  std::optional<std::filesystem::file_time_type> readWritten_;  // of the file last read
  CameraFrame frame_;
  ScopedTimer timer_;
};
