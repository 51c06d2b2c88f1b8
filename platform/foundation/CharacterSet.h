#pragma once

#include <functional>
#include <string_view>

/// A set of Unicode scalars, as the platform's CharacterSet: the predefined sets by Unicode
/// property, sets of given characters, and their inversions, unions and differences.
class CharacterSet {
 public:
  static CharacterSet whitespaces();             // Unicode Zs and tab
  static CharacterSet newlines();                // U+000A–U+000D, U+0085, U+2028, U+2029
  static CharacterSet whitespacesAndNewlines();  // Unicode White_Space
  static CharacterSet decimalDigits();           // Unicode Nd
  static CharacterSet letters();                 // Unicode L* and M*
  static CharacterSet alphanumerics();           // Unicode L*, M* and N*
  static CharacterSet uppercaseLetters();
  static CharacterSet lowercaseLetters();
  static CharacterSet punctuationCharacters();
  static CharacterSet controlCharacters();

  // The characters a URL component may hold unescaped.
  static CharacterSet urlQueryAllowed();
  static CharacterSet urlFragmentAllowed();
  static CharacterSet urlPathAllowed();
  static CharacterSet urlHostAllowed();
  static CharacterSet urlUserAllowed();
  static CharacterSet urlPasswordAllowed();

  /// The scalars of `characters` (UTF-8); invalid bytes are skipped.
  static CharacterSet characters(std::string_view characters);

  bool contains(char32_t scalar) const { return test_(scalar); }
  CharacterSet inverted() const;
  CharacterSet unioned(const CharacterSet& other) const;
  CharacterSet subtracting(const CharacterSet& other) const;

 private:
  explicit CharacterSet(std::function<bool(char32_t)> test) : test_(std::move(test)) {}
  std::function<bool(char32_t)> test_;
};
