#pragma once

#include <optional>
#include <string_view>

/// The browser that opened the application through its URL scheme (so spelt: `chorme`).
enum class WebBrowser { safari, chorme, firefox };

/// The case whose name is `name` exactly ("safari", "chorme", "firefox"); nothing for any other.
inline std::optional<WebBrowser> webBrowserNamed(std::string_view name) {
  if (name == "safari") return WebBrowser::safari;
  if (name == "chorme") return WebBrowser::chorme;
  if (name == "firefox") return WebBrowser::firefox;
  return std::nullopt;
}
