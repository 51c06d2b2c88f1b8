/*
 * Stores request headers as an ordered list of pairs and finds them by a linear, case-insensitive
 * search. Adding and bulk setting both go through setValue, which keeps names unique whatever
 * their case.
 */
#include "platform/urlloading/URLRequest.h"

#include <algorithm>
#include <cctype>

namespace {

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

std::optional<std::string> URLRequest::value(const std::string& field) const {
  for (auto& [name, value] : headers_)
    if (sameName(name, field)) return value;
  return std::nullopt;
}

void URLRequest::setValue(std::optional<std::string> value, const std::string& field) {
  auto found =
      std::find_if(headers_.begin(), headers_.end(), [&](auto& header) { return sameName(header.first, field); });
  if (!value) {
    if (found != headers_.end()) headers_.erase(found);
    return;
  }
  if (found != headers_.end())
    found->second = std::move(*value);
  else
    headers_.emplace_back(field, std::move(*value));
}

void URLRequest::addValue(const std::string& value, const std::string& field) {
  auto current = this->value(field);
  // Joined without a space: "a" and then "b" gives "a,b".
  setValue(current ? *current + "," + value : value, field);
}

// The map sorts by name, so the order of setting is lost here.
std::map<std::string, std::string> URLRequest::allHTTPHeaderFields() const {
  return std::map<std::string, std::string>(headers_.begin(), headers_.end());
}

// Old headers are dropped first. The new ones go in by map order, so given both "Accept" and
// "accept", the first spelling stays with the second one's value.
void URLRequest::setAllHTTPHeaderFields(const std::map<std::string, std::string>& fields) {
  headers_.clear();
  for (auto& [name, value] : fields) setValue(value, name);
}
