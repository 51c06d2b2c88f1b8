#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class UIImage;

/// Sizes of data as the image helpers name them; raw values are the case names.
enum class DataUnits { byte, kilobyte, megabyte, gigabyte };
std::string rawValue(DataUnits unit);
std::optional<DataUnits> dataUnitsFromRaw(std::string_view raw);

/// `self` drawn into a new image of its size times `factor`, at its own scale, opaque when asked
/// (the transparent parts then come out white). Photographs are redrawn so before they are sent.
std::shared_ptr<UIImage> resized(const UIImage& self, bool opaque, CGFloat factor);
