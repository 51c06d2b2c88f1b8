#include "platform/vendor/veriko/GreyImage.h"

#include "platform/vendor/veriko/OCREngines.h"

#include <algorithm>

std::optional<GreyImage> decodeImage(const Data& encoded) {
  if (encoded.empty()) return std::nullopt;
  // Bad input is reported to the caller; the library's own messages would only clutter stderr.
  setMsgSeverity(L_SEVERITY_NONE);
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
