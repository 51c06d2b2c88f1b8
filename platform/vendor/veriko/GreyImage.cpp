#include "platform/vendor/veriko/GreyImage.h"

#include "platform/vendor/veriko/OCREngines.h"

#include <algorithm>

namespace {

// A phone camera's largest pictures are 48 million pixels; a file that claims more is refused
// before anything is allocated for it (a few kilobytes of PNG can claim gigabytes).
constexpr double maximumPixels = 50e6;

bool startsWith(const Data& data, std::initializer_list<uint8_t> signature) {
  return data.size() >= signature.size() && std::equal(signature.begin(), signature.end(), data.begin());
}

}  // namespace

std::optional<GreyImage> decodeImage(const Data& encoded) {
  // PNG and JPEG only: the library reads many more formats, none of which a camera gives.
  bool png = startsWith(encoded, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  if (!png && !startsWith(encoded, {0xFF, 0xD8, 0xFF})) return std::nullopt;
  // Bad input is reported to the caller; the library's own messages would only clutter stderr.
  setMsgSeverity(L_SEVERITY_NONE);
  l_int32 format = 0, width = 0, height = 0, bitsPerSample = 0, samplesPerPixel = 0, colourMap = 0;
  if (pixReadHeaderMem(encoded.data(), encoded.size(), &format, &width, &height, &bitsPerSample, &samplesPerPixel,
                       &colourMap) != 0 ||
      format != (png ? IFF_PNG : IFF_JFIF_JPEG) || width <= 0 || height <= 0 ||
      double(width) * double(height) > maximumPixels)
    return std::nullopt;
  PixPtr pix(pixReadMem(encoded.data(), encoded.size()));
  if (!pix) return std::nullopt;
  PixPtr grey(pixConvertTo8(pix.get(), 0));
  if (!grey) return std::nullopt;
  auto image = greyFromPix(grey.get());
  if (!image.isValid()) return std::nullopt;
  return image;
}

std::optional<Data> encodeJPEG(const GreyImage& image, int quality) {
  if (!image.isValid()) return std::nullopt;
  auto pix = pixFromGrey(image);
  if (!pix) return std::nullopt;
  l_uint8* bytes = nullptr;
  size_t size = 0;
  if (pixWriteMemJpeg(&bytes, &size, pix.get(), std::clamp(quality, 1, 100), 0) != 0 || !bytes) return std::nullopt;
  Data out(bytes, bytes + size);
  lept_free(bytes);
  return out;
}
