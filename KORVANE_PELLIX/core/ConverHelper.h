#pragma once

#include <string>
#include <string_view>

class ConverHelper {
 public:
  /// `text` with every accented Vietnamese letter (each precomposed vowel with its tone and
  /// shape marks, in both cases, and "đ"/"Đ") replaced by its plain letter; other characters
  /// unchanged. The text is NFC-normalised first, so decomposed input maps the same.
  static std::string removeDiacritics(std::string_view text);
};
