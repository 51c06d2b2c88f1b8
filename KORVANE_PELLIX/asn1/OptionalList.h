#pragma once

#include <optional>
#include <utility>

/// A list a reader builds (bytes too), or nothing. Unlike std::optional, `*` and `value()` of a
/// temporary give the list itself rather than a reference into the temporary, so that
/// `for (const auto& name : *certificate.subject(OID::commonName))` and
/// `for (uint8_t byte : *certificate.serialNumber())` walk a list that is alive.
template <class List>
class OptionalList : public std::optional<List> {
 public:
  using std::optional<List>::optional;
  using std::optional<List>::operator*;
  using std::optional<List>::value;

  List operator*() && { return std::move(std::optional<List>::operator*()); }
  List operator*() const&& { return std::optional<List>::operator*(); }
  List value() && { return std::move(std::optional<List>::value()); }
  List value() const&& { return std::optional<List>::value(); }

  // Exact matches, so that comparisons never weigh the derived class against std::optional's own.
  friend bool operator==(const OptionalList& a, const OptionalList& b) {
    return static_cast<const std::optional<List>&>(a) == static_cast<const std::optional<List>&>(b);
  }
  friend bool operator==(const OptionalList& a, const std::optional<List>& b) {
    return static_cast<const std::optional<List>&>(a) == b;
  }
  friend bool operator==(const OptionalList& a, const List& b) { return a.has_value() && *a == b; }
  friend bool operator==(const OptionalList& a, std::nullopt_t) { return !a.has_value(); }
};
