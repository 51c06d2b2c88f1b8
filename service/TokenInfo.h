#pragma once

#include <string>

namespace standin {

/// An issued token's row.
struct TokenInfo {
  std::string owner;
  std::string device;
  std::string scope;  // "session", "activation", "sendDevice", "refresh"
  double expires = 0;
};

}  // namespace standin
