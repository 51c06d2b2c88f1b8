/*
 * Loads, draws, recolours and encodes bitmaps, with cairo handling PNG and libjpeg handling JPEG.
 * Pixels travel as 32-bit words with alpha in the top byte, then red, green and blue already
 * multiplied by alpha, which is cairo's ARGB32 layout. `named` finds an asset, hands its bytes to
 * `fromData`, which tries the two decoders in turn, and `fromCGImage` wraps the result. Changes of
 * mode or tint are made on new objects, so an image held by the name cache is not altered by them.
 */
#include "platform/uikit/UIImage.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"

#include <cairo.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace {

struct ImageCache {
  // Only images that loaded are entered, so a name that failed is looked up again on its next use.
  std::map<std::string, std::shared_ptr<UIImage>> byName;
};

struct Reader {
  // Borrowed, not owned: the data must outlive the cairo call that reads through it.
  const Data* data;
  size_t offset = 0;
};

// Cairo asks for exactly `length` bytes per call, so a truncated file is reported as a read error
// instead of being filled in part.
cairo_status_t readFrom(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<Reader*>(closure);
  if (r->offset + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data->data() + r->offset, length);
  r->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

// Cairo delivers the encoded file in pieces; appending each in turn rebuilds it in order.
cairo_status_t writeTo(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Data*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Copies the pixels out, so the caller may destroy the surface afterwards. An error surface has no
// data and gives null.
std::shared_ptr<CGImage> fromSurface(cairo_surface_t* s) {
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  bool opaque = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
  const unsigned char* data = cairo_image_surface_get_data(s);
  if (!data || w <= 0 || h <= 0) return nullptr;
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    // Rows are located by the surface's stride but written tightly packed, `w` words to a row.
    auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    // RGB24 leaves the top byte undefined, so it is forced to 0xff; otherwise an opaque picture
    // could come out transparent.
    for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = opaque ? (row[x] | 0xff000000u) : row[x];
  }
  return CGImage::make(w, h, std::move(px));
}

std::shared_ptr<CGImage> decodePNG(const Data& data) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  // Checking the signature first lets `fromData` move on to JPEG without starting cairo's decoder.
  if (data.size() < 8 || std::memcmp(data.data(), signature, 8) != 0) return nullptr;
  Reader r{&data};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readFrom, &r);
  std::shared_ptr<CGImage> out;
  // Cairo returns a surface object even on failure, so the status decides the result and the
  // surface is destroyed either way.
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) out = fromSurface(s);
  cairo_surface_destroy(s);
  return out;
}

struct JpegError {
  // Must stay the first member: `jpegFail` casts libjpeg's pointer to it back to the whole struct.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg requires that its error handler does not return, so this jumps to the `setjmp` of the
// running decode or encode.
void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Drops warnings and trace messages; damage that libjpeg only warns about therefore still yields
// an image.
void jpegQuiet(j_common_ptr, int) {}

// libjpeg reports errors by long jump; no C++ object with a destructor lives across the jump.
std::shared_ptr<CGImage> decodeJPEG(const Data& data) {
  // A JPEG starts with the bytes ff d8; other data is turned away before any libjpeg state exists.
  if (data.size() < 3 || data[0] != 0xff || data[1] != 0xd8) return nullptr;
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegFail;
  err.mgr.emit_message = jpegQuiet;
  // Thread-local storage keeps this buffer out of the jump's way, and clearing it drops what an
  // earlier failed decode may have left.
  static thread_local std::vector<uint32_t> pixels;
  pixels.clear();
  int width = 0, height = 0;
  // Returns 0 when first reached and 1 when `jpegFail` jumps back here, so this branch is the
  // single exit for libjpeg errors.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  // Has to be set between reading the header and starting decompression; the loop below relies on
  // three bytes per pixel.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  // The output dimensions are settled by `jpeg_start_decompress`, so they are read only after it.
  width = int(info.output_width);
  height = int(info.output_height);
  pixels.resize(size_t(width) * size_t(height));
  static thread_local std::vector<unsigned char> row;
  row.assign(size_t(width) * 3, 0);
  while (info.output_scanline < info.output_height) {
    unsigned char* rows[1] = {row.data()};
    // Taken before the read, because `jpeg_read_scanlines` advances the counter.
    int y = int(info.output_scanline);
    jpeg_read_scanlines(&info, rows, 1);
    // Packs RGB bytes into opaque words: 10, 20, 30 becomes 0xff0a141e.
    for (int x = 0; x < width; ++x)
      pixels[size_t(y) * size_t(width) + size_t(x)] = 0xff000000u | (uint32_t(row[size_t(x) * 3]) << 16) |
                                                      (uint32_t(row[size_t(x) * 3 + 1]) << 8) | row[size_t(x) * 3 + 2];
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return CGImage::make(width, height, std::move(pixels));
}

// `systemNamed` draws the same disc for each of these, so the set decides only whether a name
// gives an image.
const std::set<std::string>& knownSymbols() {
  static const std::set<std::string> names = {"heart.fill",
                                              "doc.fill",
                                              "bookmark.fill",
                                              "moon.fill",
                                              "star.fill",
                                              "exclamationmark.triangle.fill",
                                              "flag.fill",
                                              "envelope.fill",
                                              "questionmark.diamond.fill",
                                              "bolt.fill",
                                              "shuffle",
                                              "eject.fill",
                                              "creditcard.fill",
                                              "rotate.right.fill",
                                              "hand.thumbsup.fill",
                                              "hand.thumbsdown.fill",
                                              "hand.raised.fill",
                                              "cart.fill",
                                              "magnifyingglass",
                                              "exclamationmark.circle",
                                              "checkmark",
                                              "xmark",
                                              "checkmark.circle",
                                              "xmark.circle"};
  return names;
}

}  // namespace

std::shared_ptr<UIImage> UIImage::named(const std::string& name) {
  // Catalogue names only: anything that looks like a path is refused.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return nullptr;
  // The cache comes from the current Environment, so images are shared within that environment
  // rather than through a global.
  auto cache = Environment::current().shared<ImageCache>([] { return std::make_shared<ImageCache>(); });
  auto found = cache->byName.find(name);
  if (found != cache->byName.end()) return found->second;
  std::shared_ptr<UIImage> image;
  if (auto path = Bundle::main().assetPath(AssetKind::image, name)) {
    auto file = path->filename().string();
    CGFloat scale = file.find("@3x") != std::string::npos ? 3 : file.find("@2x") != std::string::npos ? 2 : 1;
    if (auto data = Bundle::main().assetData(AssetKind::image, name)) image = fromData(*data, scale);
  }
  if (!image) return nullptr;
  // The name is filled in before the image enters the cache, since later callers receive this same
  // object.
  image->name_ = name;
  cache->byName[name] = image;
  return image;
}

// Each call builds a new image; unlike `named`, nothing is cached.
std::shared_ptr<UIImage> UIImage::systemNamed(const std::string& name, CGFloat pointSize) {
  if (!knownSymbols().count(name)) return nullptr;
  // A stand-in glyph: a filled disc in the template colour, sized like the symbol would be.
  int side = std::max(1, int(std::lround(pointSize * 1.2)));
  // Starts fully transparent. The default 17 points give 20.4, so a side of 20 and a radius of 10:
  // corner pixel (0,0) has its centre 13.4 away and stays clear, while (10,0) at 9.5 is filled.
  std::vector<uint32_t> px(size_t(side) * size_t(side), 0);
  double r = side / 2.0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (std::hypot(x + 0.5 - r, y + 0.5 - r) <= r) px[size_t(y) * size_t(side) + size_t(x)] = 0xff000000u;
  auto image = fromCGImage(CGImage::make(side, side, std::move(px)), 1);
  // Marks the black as a mere mask: a view showing it keeps the alpha and replaces the colour with
  // its tint.
  image->mode_ = UIImageRenderingMode::alwaysTemplate;
  image->name_ = name;
  return image;
}

std::shared_ptr<UIImage> UIImage::fromData(const Data& data, CGFloat scale) {
  auto cg = decodePNG(data);
  if (!cg) cg = decodeJPEG(data);
  if (!cg) return nullptr;
  return fromCGImage(cg, scale);
}

std::shared_ptr<UIImage> UIImage::fromCGImage(std::shared_ptr<CGImage> image, CGFloat scale, UIImageOrientation o) {
  if (!image) return nullptr;
  // A zero or negative scale becomes 1, because `size` divides by it.
  return std::make_shared<UIImage>(std::move(image), scale > 0 ? scale : 1, o);
}

// Gives points after orientation: 100 by 60 pixels at scale 2 is 50 by 30, or 30 by 50 when turned
// a quarter.
CGSize UIImage::size() const {
  if (!image_) return {0, 0};
  CGSize s{image_->width() / scale_, image_->height() / scale_};
  bool turned = orientation_ == UIImageOrientation::left || orientation_ == UIImageOrientation::right ||
                orientation_ == UIImageOrientation::leftMirrored || orientation_ == UIImageOrientation::rightMirrored;
  return turned ? CGSize{s.height, s.width} : s;
}

std::shared_ptr<UIImage> UIImage::withRenderingMode(UIImageRenderingMode mode) const {
  // The copy shares the same CGImage and keeps the name; only the mode differs.
  auto copy = std::make_shared<UIImage>(*this);
  copy->mode_ = mode;
  return copy;
}

std::shared_ptr<UIImage> UIImage::withTintColor(const UIColor& color) const {
  if (!image_) return nullptr;
  auto c = color.cgColor();
  std::vector<uint32_t> px = image_->pixels();
  for (auto& p : px) {
    // The pixel's alpha is scaled by the colour's, and the channels are then multiplied by the
    // result. An opaque pixel tinted with red at alpha 0.5 becomes 0x80800000, as 127.5 rounds to
    // 128.
    double a = ((p >> 24) & 0xff) / 255.0 * c.alpha;
    auto ch = [&](double v) { return uint32_t(std::lround(std::clamp(v * a, 0.0, 1.0) * 255)); };
    p = (uint32_t(std::lround(a * 255)) << 24) | (ch(c.red) << 16) | (ch(c.green) << 8) | ch(c.blue);
  }
  auto copy =
      std::make_shared<UIImage>(CGImage::make(image_->width(), image_->height(), std::move(px)), scale_, orientation_);
  // The colour is now baked in, so an image view must not tint it again. The name is not carried
  // over to this copy.
  copy->mode_ = UIImageRenderingMode::alwaysOriginal;
  return copy;
}

std::optional<Data> UIImage::pngData() const {
  if (!image_) return std::nullopt;
  // Cairo wants writable memory and does not copy it, so it gets a private copy that has to live
  // until the surface is destroyed.
  std::vector<uint32_t> px = image_->pixels();
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()), CAIRO_FORMAT_ARGB32,
                                          image_->width(), image_->height(), image_->width() * 4);
  Data out;
  cairo_status_t st = cairo_surface_write_to_png_stream(s, writeTo, &out);
  cairo_surface_destroy(s);
  // A failed write may have left some bytes in `out`; they are dropped rather than returned.
  if (st != CAIRO_STATUS_SUCCESS) return std::nullopt;
  return out;
}

std::optional<Data> UIImage::jpegData(CGFloat quality) const {
  if (!image_) return std::nullopt;
  int w = image_->width(), h = image_->height();
  std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    uint32_t p = image_->pixels()[i];
    double a = ((p >> 24) & 0xff) / 255.0;
    // Straight colour over white, as an opaque format must show transparency.
    auto ch = [&](int shift) {
      // The channel already carries its alpha, so adding 1 - a completes the blend.
      // Half-transparent black, 0x80000000, gives grey 127; a fully transparent pixel gives white.
      double c = ((p >> shift) & 0xff) / 255.0;
      return static_cast<unsigned char>(std::lround(std::clamp(c + (1 - a), 0.0, 1.0) * 255));
    };
    rgb[i * 3] = ch(16);
    rgb[i * 3 + 1] = ch(8);
    rgb[i * 3 + 2] = ch(0);
  }
  jpeg_compress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegFail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return std::nullopt;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(w);
  info.image_height = JDIMENSION(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Derives the defaults from the input colour space, so that is set first; the quality comes
  // afterwards because the defaults would overwrite it.
  jpeg_set_defaults(&info);
  // Quality 0.0 is raised to 11, 0.8 gives 80 and 1.5 is held at 100.
  jpeg_set_quality(&info, std::clamp(int(std::lround(quality * 100)), kLowestJPEGQuality, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    unsigned char* rows[1] = {rgb.data() + size_t(info.next_scanline) * size_t(w) * 3};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Flushes the last bytes and settles `buffer` and `size`, which are not final before this call.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Data out(buffer, buffer + size);
  // libjpeg allocated this memory with malloc and leaves it to the caller, so it is freed once
  // copied.
  std::free(buffer);
  return out;
}
