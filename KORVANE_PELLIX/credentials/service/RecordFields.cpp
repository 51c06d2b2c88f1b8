/*
 * Readers built on the field readers of JSON.h: `objectListField` takes a list whole or not at
 * all, and `forEachDescribedProfile` filters its profiles on top of that.
 */
#include "KORVANE_PELLIX/credentials/service/RecordFields.h"

#include "platform/foundation/JSON.h"

std::optional<std::vector<JSON>> objectListField(const JSON& object, std::string_view key) {
  auto list = arrayField(object, key);
  if (!list || !list->is_array()) return std::nullopt;
  std::vector<JSON> out;
  out.reserve(list->size());
  for (auto& element : *list) {
    // One element of another type rejects the whole list instead of shortening it. An empty array
    // passes and gives an empty list, not nothing.
    if (!element.is_object()) return std::nullopt;
    out.push_back(std::move(element));
  }
  return out;
}

std::optional<std::string> decimalField(const JSON& object, std::string_view key) {
  auto value = integerField(object, key);
  if (!value) return std::nullopt;
  return std::to_string(*value);
}

void forEachDescribedProfile(
    const JSON& reply,
    const std::function<void(const JSON& profile, std::string name, std::string description)>& keep) {
  auto profiles = objectListField(reply, "profiles");
  if (!profiles) return;
  for (const auto& profile : *profiles) {
    auto name = stringField(profile, "name");
    auto description = stringField(profile, "description");
    if (name && description) keep(profile, std::move(*name), std::move(*description));
  }
}
