/*
 * Keeps two small files for push messages in a data folder: a random token, made once and read
 * back as hex, and the identifier of the last push handled, from which a reopened channel
 * continues. Both are written atomically and readable by the owner alone. With an empty folder
 * path neither is kept: there is no token, and the channel starts from 0.
 */
#include "KORVANE_PELLIX/program/InstallPush.h"

#include "platform/security/SecRandom.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kTokenFile = ".push-token";
constexpr const char* kLastPushFile = ".push-channel-last-id";
constexpr size_t kTokenBytes = 32;

std::optional<std::string> readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Tells a failed read from the normal end of the file.
  if (in.bad()) return std::nullopt;
  return text;
}

std::optional<Data> fromHex(const std::string& text) {
  // Exactly 64 characters, so a trailing newline is refused and the pairs below cannot run past
  // the end.
  if (text.size() != 2 * kTokenBytes) return std::nullopt;
  Data bytes;
  for (size_t at = 0; at < text.size(); at += 2) {
    uint8_t byte = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 2, byte, 16);
    // Parsing stops quietly at the first character that is not hex: "4x" gives 4 with the end one
    // short, which the second test catches.
    if (error != std::errc() || end != text.data() + at + 2) return std::nullopt;
    bytes.push_back(byte);
  }
  return bytes;
}

std::optional<int64_t> keptPushID(const std::filesystem::path& path) {
  auto text = readText(path);
  if (!text) return std::nullopt;
  int64_t id = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), id);
  // The whole text must be one number, zero or more; "12" with a newline after it, an empty file
  // or "-1" counts as nothing kept.
  if (error != std::errc() || end != text->data() + text->size() || id < 0) return std::nullopt;
  return id;
}

}  // namespace

std::optional<Data> pushTokenOf(const std::filesystem::path& folder) {
  if (folder.empty()) return std::nullopt;
  const auto path = folder / kTokenFile;
  std::error_code checked;
  // A check that fails counts as a file being there, so a doubtful answer does not replace a
  // token.
  if (std::filesystem::exists(path, checked) || checked) {
    // The service knows the phone by it: one that does not read is no reason to make another.
    auto text = readText(path);
    return text ? fromHex(*text) : std::nullopt;
  }
  Data token(kTokenBytes);
  if (SecRandomCopyBytes(kSecRandomDefault, token.size(), token.data()) != 0) return std::nullopt;
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  const std::string text = hexString(token);
  // A token that could not be stored is not handed out, because the next start would make a
  // different one.
  if (!writeFileAtomically(path, Data(text.begin(), text.end()), 0600)) return std::nullopt;
  return token;
}

std::shared_ptr<PushChannel> openKeptPushChannel(URL endpoint, const std::filesystem::path& folder,
                                                 PushChannel::Handler handler, TimeInterval interval) {
  const auto path = folder / kLastPushFile;
  const int64_t after = folder.empty() ? 0 : keptPushID(path).value_or(0);
  // The path is captured by value, as the callback can run after this function has returned.
  return PushChannel::open(std::move(endpoint), std::move(handler), interval, after, [path](int64_t handled) {
    if (path.parent_path().empty()) return;
    const std::string text = std::to_string(handled);
    // A push handled twice after a failed write is the lesser harm: it is only a reminder.
    if (!writeFileAtomically(path, Data(text.begin(), text.end()), 0600))
      std::fprintf(stderr, "KORVANE_PELLIX: the last push handled cannot be kept in %s\n", path.c_str());
  });
}
