#include "KORVANE_PELLIX/core/Edition.h"

#include "KORVANE_PELLIX/core/ProcessValue.h"
#include "platform/foundation/Bundle.h"

#include <map>

namespace {

struct DisplayNameTag {};
struct PrefixTag {};

// Display name -> language code of each edition built from this source. The shipped build is
// the only edition, so it is empty.
const std::map<std::string, std::string>& editionTable() {
  static const std::map<std::string, std::string> table;
  return table;
}

}  // namespace

std::string CFBundleName() {
  return processValue<DisplayNameTag, std::string>([] {
    auto value = Bundle::main().objectForInfoDictionaryKey("CFBundleName");
    return value ? value->string().value_or("") : std::string();
  });
}

std::string editionImagePrefix() {
  return processValue<PrefixTag, std::string>([] {
    // Every edition names its images plainly; the name is still read so the choice is per build.
    (void)CFBundleName();
    return std::string();
  });
}

std::string editionName() { return CFBundleName(); }

std::optional<std::string> governmentEditionName() {
  for (const auto& [name, code] : editionTable())
    if (code == "LA") return name;
  return std::nullopt;
}

bool editionShowsCodeEntryHint() {
  auto government = governmentEditionName();
  return government && *government == editionName();
}
