#pragma once

#include "platform/foundation/JSON.h"

#include <string>

/// One owner attribute a relying party asks to get back with an "AUTHENTICATION" request.
class AttributeToReturn {
 public:
  AttributeToReturn() = default;
  /// A missing member, or one of another kind, keeps its default: without "require" the
  /// attribute is optional.
  explicit AttributeToReturn(const JSON& json);

  /// What is sent back when the owner releases it.
  std::string attributeType;
  /// Mandatory; for an optional attribute the owner's current choice.
  bool require = false;
  std::string attributeDesc;
};
