#pragma once

#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/VexaCAInfomation.h"
#include "platform/foundation/PropertyList.h"

#include <optional>

/// Readers of the configuration and contact property lists in the bundle.
class RsspAPI {
 public:
  /// "vexaapi" read afresh, its language links for the current language; nothing when the list
  /// is missing or is not a dictionary of texts. Callers log "Invalid Awsv4" then.
  static std::optional<AWSV4Info> loadAWSV4Info();
  /// "en-ContactInfomation" when the language is "EN", else "vi-ContactInfomation"; nothing when
  /// the list is missing or is not a dictionary of texts.
  static std::optional<VexaCAInfomation> loadCAInfomation();

  /// The record a dictionary describes, links for `languageCode` ("EN" or "VN"); nothing when a
  /// value is not a text.
  static std::optional<AWSV4Info> awsv4Info(const PropertyListValue::Dictionary& list, const std::string& languageCode);
};
