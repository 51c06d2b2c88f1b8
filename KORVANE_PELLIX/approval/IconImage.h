#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class UIImage;

// The relying parties' icons of the list rows: Base64 image data, or the https address of one.
// An address is read once per process, off the main queue, on a session without delegate (the
// platform's trust store), within a time-out and a size cap; what it gave is kept for the rows
// that show it again.

/// The most an icon read takes, in bytes; a larger answer gives no image.
inline constexpr size_t kIconMaximumBytes = 1u << 20;
/// The session's request and resource time-outs of an icon read, in seconds.
inline constexpr double kIconReadTimeout = 15;

/// The image `text` is at once: its Base64 data (characters outside the alphabet skipped) when
/// that is an image, else the image read earlier from `text` as an address; else nothing.
std::shared_ptr<UIImage> iconImageNow(const std::string& text);

/// Reads the image at `address` when it is an https URL that was not read or asked for before;
/// `done` then runs once on the main queue, with the image or nothing. Otherwise `done` never
/// runs. Main thread.
void readIconImage(const std::string& address, std::function<void(std::shared_ptr<UIImage>)> done);
