/*
 * Keeps one PNG as the frame handed to the camera on a repeating timer. Showing a path records it
 * with its size, starts the timer and loads the file at once; each tick then compares the file's
 * write time with that of the last good read and reloads on a difference. A failed read does not
 * record a time, so later ticks try again.
 */
#include "KORVANE_PELLIX/program/CameraPicture.h"

#include "platform/avfoundation/CameraStandIn.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/WeakSelf.h"

#include <algorithm>
#include <system_error>

namespace {

// A phone camera's picture, small enough to decode several times a second.
constexpr int kFrameWidth = 540;
constexpr int kFrameHeight = 960;
constexpr int kHeldCentreY = 400;

}  // namespace

std::shared_ptr<CameraPicture> CameraPicture::shared() {
  return Environment::current().shared<CameraPicture>([] { return std::make_shared<CameraPicture>(); });
}

CameraFrame CameraPicture::heldUp(const CameraFrame& held, int heldSide) {
  CameraFrame frame = CameraFrame::blank(kFrameWidth, kFrameHeight);
  if (!held.isValid()) return frame;
  // The smaller ratio keeps the whole picture inside the square: 400 by 200 held at 200 gives 0.5,
  // so 200 by 100, pasted at x 170, y 350.
  const double scale = std::min(double(heldSide) / held.width, double(heldSide) / held.height);
  const int width = std::max(1, int(held.width * scale));
  const int height = std::max(1, int(held.height * scale));
  CameraFrame fitted = CameraFrame::blank(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Nearest-pixel sampling; the clamp keeps a rounded-up quotient inside the last column.
      const int fromX = std::min(held.width - 1, int(x / scale));
      const int fromY = std::min(held.height - 1, int(y / scale));
      fitted.luminance[size_t(y) * size_t(width) + size_t(x)] =
          held.luminance[size_t(fromY) * size_t(held.width) + size_t(fromX)];
    }
  frame.paste(fitted, (kFrameWidth - width) / 2, kHeldCentreY - height / 2);
  return frame;
}

std::optional<std::string> CameraPicture::show(const std::filesystem::path& path, int heldSide) {
  path_ = path;
  heldSide_ = heldSide;
  // Forgetting the old time and frame keeps the previous picture from showing on when the new path
  // does not read.
  readWritten_.reset();
  frame_ = CameraFrame();
  if (!timer_.isValid()) timer_.schedule(interval, /*repeats=*/true, weakSelf(this), &CameraPicture::tick);
  return reload();
}

std::optional<std::string> CameraPicture::reload() {
  std::error_code checked;
  if (!std::filesystem::is_regular_file(path_, checked)) return "no picture at " + path_.string();
  // Taken before the picture is read, so a write landing in between leaves a newer time for the
  // next tick to notice.
  auto written = std::filesystem::last_write_time(path_, checked);
  if (checked) return "no picture at " + path_.string();
  // A file half written reads as no PNG: the next tick tries again.
  auto picture = CameraFrame::fromPNG(path_);
  if (!picture || !picture->isValid()) return path_.string() + " is not a readable PNG picture";
  frame_ = heldSide_ == wholePicture ? *picture : heldUp(*picture, heldSide_);
  readWritten_ = written;
  return std::nullopt;
}

// A file that vanishes or stops reading leaves the last good frame showing.
void CameraPicture::tick() {
  std::error_code checked;
  auto written = std::filesystem::last_write_time(path_, checked);
  if (!checked && written != readWritten_) reload();
  if (frame_.isValid()) CameraStandIn::shared()->showFrame(frame_);
}
