#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class UIImage;

// The one reader of images the service names by address (the relying parties' icons, logos and
// backgrounds): only https, the platform's trust store, at most kImageReadMaximumBytes within
// kImageReadTimeout on the clock, never on the main queue. Each address is read once per process;
// what it gave (an image or nothing) is kept for whoever asks again, and callers that ask while
// it is being read share that read.

/// The most an image read takes, in bytes; the read is cancelled past it and gives no image.
inline constexpr size_t kImageReadMaximumBytes = 2u << 20;
/// The longest an image read takes, in seconds of the Environment's clock.
inline constexpr double kImageReadTimeout = 10;

/// The image of `text` as Base64 (characters outside the alphabet skipped), if it is one.
std::shared_ptr<UIImage> imageFromBase64(const std::string& text);

/// The image `text` is at once: its Base64 image, else the image read earlier from `text` as an
/// address; else nothing.
std::shared_ptr<UIImage> iconImageNow(const std::string& text);

/// Whether `address` is one the reader reads: an https URL with a host.
bool isReadableImageAddress(const std::string& address);

/// Reads the image at `address`; `done` runs once on the main queue with the image or nothing
/// (on the next turn for an address that is not readable or was read before). Any thread.
void readImage(const std::string& address, std::function<void(std::shared_ptr<UIImage>)> done);

/// The same read, waited for: the image or nothing, at the latest after kImageReadTimeout on the
/// clock (or when the process state ends). For work already off the main queue; never on main.
std::shared_ptr<UIImage> readImageWaiting(const std::string& address);
