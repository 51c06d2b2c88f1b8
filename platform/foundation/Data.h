#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/types.h>

/// Bytes, as the platform's Data value type.
using Data = std::vector<uint8_t>;

/// The bytes of `text` as they stand (no encoding check).
Data dataFromString(std::string_view text);
/// The bytes as they stand in a std::string (no encoding check).
std::string stringFromBytes(const Data& data);

enum class Base64DecodingOptions {
  none,                     // strict: alphabet only, padding required, no white space
  ignoreUnknownCharacters,  // skips every character outside the alphabet, line breaks included
};

/// Standard Base64 (RFC 4648 alphabet, "=" padding), one line without breaks.
std::string base64EncodedString(const Data& data);
/// The decoded bytes, or nothing when `text` is no Base64 under `options`.
/// Either way the length without the skipped characters must be a whole number of quads.
std::optional<Data> dataFromBase64(std::string_view text, Base64DecodingOptions options = Base64DecodingOptions::none);

/// Lower-case hexadecimal, two digits a byte, no separators.
std::string hexString(std::span<const uint8_t> bytes);
/// The same appended to any container of characters: a buffer the caller wipes, for secrets.
template <class Out>
void appendHexString(Out& out, std::span<const uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  for (uint8_t byte : bytes) {
    out.push_back(static_cast<typename Out::value_type>(digits[byte >> 4]));
    out.push_back(static_cast<typename Out::value_type>(digits[byte & 0x0F]));
  }
}

/// The whole contents of a file (`Data(contentsOf:)`), nothing when it cannot be read.
std::optional<Data> dataContentsOfFile(const std::filesystem::path& path);

enum class DataWritingOptions {
  none,    // writes in place
  atomic,  // writes a temporary file beside the target, then renames it over the target
};

/// Writes `data` to `path`; false when it could not. An atomic write never leaves a partly
/// written target: on failure the old contents stay. A new file gets mode 0644.
bool writeData(const Data& data, const std::filesystem::path& path,
               DataWritingOptions options = DataWritingOptions::none);

/// Writes all of `bytes` to `fd`, again after a short write or EINTR; false with errno set on the
/// first failure.
[[nodiscard]] bool writeAll(int fd, std::span<const uint8_t> bytes);

/// Replaces `path` with `data` so that a reader, or the next run after a crash or a power cut,
/// finds the old contents or the new, never part of either: a temporary file beside it is written
/// whole and synced, renamed over `path`, and the folder synced. A new file gets `newFileMode`
/// (narrowed by the umask, as any new file); an existing one keeps its own mode. False when it
/// could not, with `error` (when given) saying why; the old contents then stay, and so does no
/// temporary file, unless the process dies first (see `isAtomicWriteLeftover`).
[[nodiscard]] bool writeFileAtomically(const std::filesystem::path& path, const Data& data, mode_t newFileMode,
                                       std::error_code* error = nullptr);
/// Whether `file` is the temporary file of an atomic write that never reached its rename, as a
/// process that died mid-write leaves it ("<name>.tmp-<pid>-<n>").
bool isAtomicWriteLeftover(const std::filesystem::path& file);
