/*
 * Looks up visible texts in the language bundle that the user default "lang" selects. The setting
 * is read at each call, so a change applies to the next text, while the bundles themselves are
 * cached per Environment under a mutex.
 */
#include "KORVANE_PELLIX/core/Localization.h"

#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"

#include <map>
#include <mutex>

namespace {

// The two language bundles of this process, found once each.
struct LanguageBundles {
  std::mutex mutex;  // guards found
  std::map<std::string, std::shared_ptr<Bundle>> found;
};

std::shared_ptr<Bundle> languageBundle(const std::string& name) {
  auto bundles = Environment::current().shared<LanguageBundles>([] { return std::make_shared<LanguageBundles>(); });
  bool missing = false;
  std::shared_ptr<Bundle> bundle;
  {
    std::lock_guard lock(bundles->mutex);
    auto slot = bundles->found.find(name);
    if (slot == bundles->found.end()) {
      auto path = Bundle::main().path(name, "lproj");
      bundle = path ? Bundle::make(*path) : nullptr;
      missing = !bundle;
      // A null bundle is cached too, so a missing one is searched for and reported only once.
      slot = bundles->found.emplace(name, bundle).first;
    }
    bundle = slot->second;
  }
  // Logged after the mutex is released, so no logging runs while it is held. The alert stays off
  // because its button title comes from `localizedText` itself.
  if (missing)
    log("KORVANE_PELLIX/Localization-localizedText(_:)-missing language bundle " + name + ".lproj",
        static_cast<int>(LogLevel::error), false, logFileName);
  return bundle;
}

}  // namespace

std::string currentLanguageCode() {
  return UserDefaults::standard().string("lang") == std::optional<std::string>("en_lang") ? "EN" : "VN";
}

std::string localizedText(std::string_view key) {
  auto bundle = languageBundle(currentLanguageCode() == "EN" ? "en" : "vi");
  std::string text = bundle ? bundle->localizedString(key, "", "Language") : std::string(key);
  // Replaced before upper-casing, since the lower-case placeholder would no longer match
  // afterwards; the display name is therefore upper-cased as well.
  if (text.find("ca_target_name") != std::string::npos)
    text = replacingOccurrences(text, "ca_target_name", CFBundleName());
  return displayUppercased(text);
}

bool checkLocalizationBundles() {
  // Both lookups run before the `&&`, which would otherwise skip the second, and its log line,
  // when the first fails.
  const bool english = languageBundle("en") != nullptr;
  const bool vietnamese = languageBundle("vi") != nullptr;
  return english && vietnamese;
}

std::string displayUppercased(std::string_view text) { return uppercased(text); }
