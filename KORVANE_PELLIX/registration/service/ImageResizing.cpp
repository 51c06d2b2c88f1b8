/*
 * Converts data units to and from their names through one table, and redraws an image at a scaled
 * size.
 */
#include "KORVANE_PELLIX/registration/service/ImageResizing.h"

#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"

#include <array>
#include <utility>

namespace {

// Both conversions search this table, so a new unit needs one entry here and the array's size
// raised.
constexpr std::array<std::pair<DataUnits, std::string_view>, 4> kUnits{{
    {DataUnits::byte, "byte"},
    {DataUnits::kilobyte, "kilobyte"},
    {DataUnits::megabyte, "megabyte"},
    {DataUnits::gigabyte, "gigabyte"},
}};

}  // namespace

std::string rawValue(DataUnits unit) {
  for (const auto& [kind, raw] : kUnits)
    if (kind == unit) return std::string(raw);
  return {};
}

std::optional<DataUnits> dataUnitsFromRaw(std::string_view raw) {
  for (const auto& [kind, text] : kUnits)
    if (text == raw) return kind;
  return std::nullopt;
}

std::shared_ptr<UIImage> resized(const UIImage& self, bool opaque, CGFloat factor) {
  const CGSize size{self.size().width * factor, self.size().height * factor};
  UIGraphicsImageRendererFormat format;
  // Keeps the pixel density: 100 by 50 points at scale 2 with factor 0.5 gives 50 by 25 points, or
  // 100 by 50 pixels.
  format.scale = self.scale();
  format.opaque = opaque;
  auto image = self.cgImage();
  return UIGraphicsImageRenderer(size, format).image([&](CGContext& context) {
    if (image) context.draw(image, CGRect{{0, 0}, size});
  });
}
