#pragma once

#include <compare>
#include <cstddef>

/// A row in a section; ordered by section, then row.
struct IndexPath {
  long row = 0;
  long section = 0;
  static IndexPath make(long row, long section) { return {row, section}; }
  bool operator==(const IndexPath&) const = default;
  std::strong_ordering operator<=>(const IndexPath& o) const {
    if (auto c = section <=> o.section; c != 0) return c;
    return row <=> o.row;
  }
};
