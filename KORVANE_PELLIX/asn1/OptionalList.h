#pragma once

#include <optional>
#include <utility>

/// A list a reader builds, or nothing. Unlike std::optional, `*` and `value()` of a temporary give
/// the list itself rather than a reference into the temporary, so that
/// `for (const auto& name : *certificate.subject(OID::commonName))` walks a list that is alive.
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
};
