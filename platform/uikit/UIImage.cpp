#include "platform/uikit/UIImage.h"

#include "platform/foundation/Environment.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace {

struct ImageCache {
  std::map<std::string, std::shared_ptr<UIImage>> byName;
};

struct Reader {
  const Data* data;
  size_t offset = 0;
};

cairo_status_t readFrom(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<Reader*>(closure);
  if (r->offset + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data->data() + r->offset, length);
  r->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeTo(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Data*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::shared_ptr<CGImage> fromSurface(cairo_surface_t* s) {
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  bool opaque = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
  const unsigned char* data = cairo_image_surface_get_data(s);
  if (!data || w <= 0 || h <= 0) return nullptr;
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = opaque ? (row[x] | 0xff000000u) : row[x];
  }
  return CGImage::make(w, h, std::move(px));
}

std::shared_ptr<CGImage> decodePNG(const Data& data) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  if (data.size() < 8 || std::memcmp(data.data(), signature, 8) != 0) return nullptr;
  Reader r{&data};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readFrom, &r);
  std::shared_ptr<CGImage> out;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) out = fromSurface(s);
  cairo_surface_destroy(s);
  return out;
}

const std::set<std::string>& knownSymbols() {
  static const std::set<std::string> names = {
      "heart.fill", "doc.fill", "bookmark.fill", "moon.fill", "star.fill", "exclamationmark.triangle.fill",
      "flag.fill", "envelope.fill", "questionmark.diamond.fill", "bolt.fill", "shuffle", "eject.fill",
      "creditcard.fill", "rotate.right.fill", "hand.thumbsup.fill", "hand.thumbsdown.fill", "hand.raised.fill",
      "cart.fill", "magnifyingglass", "exclamationmark.circle", "checkmark", "xmark", "checkmark.circle",
      "xmark.circle"};
  return names;
}

}  // namespace

std::shared_ptr<UIImage> UIImage::named(const std::string& name) {
  // Catalogue names only: anything that looks like a path is refused.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return nullptr;
  auto cache = Environment::current().shared<ImageCache>([] { return std::make_shared<ImageCache>(); });
  auto found = cache->byName.find(name);
  if (found != cache->byName.end()) return found->second;
  auto dir = Environment::current().bundlePath() / "Assets" / "Images";
  std::shared_ptr<UIImage> image;
  for (auto [suffix, scale] : {std::pair{"@2x", 2.0}, std::pair{"@3x", 3.0}, std::pair{"", 1.0}}) {
    auto path = dir / (name + suffix + ".png");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) image = fromCGImage(fromSurface(s), scale);
    cairo_surface_destroy(s);
    if (image) break;
  }
  if (!image) return nullptr;
  image->name_ = name;
  cache->byName[name] = image;
  return image;
}

std::shared_ptr<UIImage> UIImage::systemNamed(const std::string& name, CGFloat pointSize) {
  if (!knownSymbols().count(name)) return nullptr;
  // A stand-in glyph: a filled disc in the template colour, sized like the symbol would be.
  int side = std::max(1, int(std::lround(pointSize * 1.2)));
  std::vector<uint32_t> px(size_t(side) * size_t(side), 0);
  double r = side / 2.0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (std::hypot(x + 0.5 - r, y + 0.5 - r) <= r) px[size_t(y) * size_t(side) + size_t(x)] = 0xff000000u;
  auto image = fromCGImage(CGImage::make(side, side, std::move(px)), 1);
  image->mode_ = UIImageRenderingMode::alwaysTemplate;
  image->name_ = name;
  return image;
}

std::shared_ptr<UIImage> UIImage::fromData(const Data& data, CGFloat scale) {
  auto cg = decodePNG(data);
  // FIXME: JPEG data is not decoded yet; it gives nothing like any other unknown format.
  if (!cg) return nullptr;
  return fromCGImage(cg, scale);
}

std::shared_ptr<UIImage> UIImage::fromCGImage(std::shared_ptr<CGImage> image, CGFloat scale, UIImageOrientation o) {
  if (!image) return nullptr;
  return std::make_shared<UIImage>(std::move(image), scale > 0 ? scale : 1, o);
}

CGSize UIImage::size() const {
  if (!image_) return {0, 0};
  CGSize s{image_->width() / scale_, image_->height() / scale_};
  bool turned = orientation_ == UIImageOrientation::left || orientation_ == UIImageOrientation::right ||
                orientation_ == UIImageOrientation::leftMirrored || orientation_ == UIImageOrientation::rightMirrored;
  return turned ? CGSize{s.height, s.width} : s;
}

std::shared_ptr<UIImage> UIImage::withRenderingMode(UIImageRenderingMode mode) const {
  auto copy = std::make_shared<UIImage>(*this);
  copy->mode_ = mode;
  return copy;
}

std::shared_ptr<UIImage> UIImage::withTintColor(const UIColor& color) const {
  if (!image_) return nullptr;
  auto c = color.cgColor();
  std::vector<uint32_t> px = image_->pixels();
  for (auto& p : px) {
    double a = ((p >> 24) & 0xff) / 255.0 * c.alpha;
    auto ch = [&](double v) { return uint32_t(std::lround(std::clamp(v * a, 0.0, 1.0) * 255)); };
    p = (uint32_t(std::lround(a * 255)) << 24) | (ch(c.red) << 16) | (ch(c.green) << 8) | ch(c.blue);
  }
  auto copy = std::make_shared<UIImage>(CGImage::make(image_->width(), image_->height(), std::move(px)), scale_, orientation_);
  copy->mode_ = UIImageRenderingMode::alwaysOriginal;
  return copy;
}

std::optional<Data> UIImage::pngData() const {
  if (!image_) return std::nullopt;
  std::vector<uint32_t> px = image_->pixels();
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                           CAIRO_FORMAT_ARGB32, image_->width(), image_->height(),
                                                           image_->width() * 4);
  Data out;
  cairo_status_t st = cairo_surface_write_to_png_stream(s, writeTo, &out);
  cairo_surface_destroy(s);
  if (st != CAIRO_STATUS_SUCCESS) return std::nullopt;
  return out;
}

std::optional<Data> UIImage::jpegData(CGFloat /*quality*/) const {
  // FIXME: JPEG encoding is not built yet.
  return std::nullopt;
}
