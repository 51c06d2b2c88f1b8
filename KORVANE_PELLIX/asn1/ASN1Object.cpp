#include "KORVANE_PELLIX/asn1/ASN1Object.h"

#include "KORVANE_PELLIX/asn1/ASN1Time.h"

#include <algorithm>
#include <cctype>

std::shared_ptr<ASN1Object> ASN1Object::sub(int64_t index) const {
  if (!sub_ || index < 0 || index >= static_cast<int64_t>(sub_->size())) return nullptr;
  return (*sub_)[static_cast<size_t>(index)];
}

std::shared_ptr<ASN1Object> ASN1Object::findObject(std::string_view oid) const {
  if (!sub_) return nullptr;
  for (const auto& child : *sub_) {
    if (child->hasTagNumber(ASN1Identifier::TagNumber::objectIdentifier)) {
      if (const std::string* text = child->textValue(); text && *text == oid) return child;
      continue;
    }
    if (auto hit = child->findObject(oid)) return hit;
  }
  return nullptr;
}

std::shared_ptr<ASN1Object> ASN1Object::tbsElement(uint8_t field) const {
  if (!sub_) return nullptr;
  const size_t count = sub_->size();
  if (count < 7) {
    if (field == 0 || field > count) return nullptr;
    return (*sub_)[field - 1];
  }
  return field < count ? (*sub_)[field] : nullptr;
}

std::optional<std::string> ASN1Object::asString() const {
  if (const std::string* text = textValue()) return *text;
  if (sub_) {
    for (const auto& child : *sub_) {
      if (auto text = child->asString()) return text;
    }
  }
  return std::nullopt;
}

std::string ASN1Object::treeText(const std::string& indent) const {
  std::string out;
  appendTreeText(out, indent, 0);
  return out;
}

void ASN1Object::appendTreeText(std::string& out, std::string_view indent, size_t depth) const {
  // One buffer for the whole tree: text built per subtree and copied upwards costs its depth
  // times over.
  auto appendIndent = [&] {
    out += indent;
    out.append(depth * 4, ' ');
  };
  appendIndent();
  if (identifier_) {
    const size_t start = out.size();
    out += identifier_->description();
    std::transform(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                   out.begin() + static_cast<std::ptrdiff_t>(start),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  }
  if (value_) {
    out += ": ";
    if (const auto* text = std::get_if<std::string>(&*value_)) {
      out += *text;
    } else if (const auto* bytes = std::get_if<Data>(&*value_)) {
      out += std::to_string(bytes->size());
      out += " bytes";
    } else if (const auto* flag = std::get_if<bool>(&*value_)) {
      out += *flag ? "true" : "false";
    } else if (const auto* date = std::get_if<Date>(&*value_)) {
      out += asn1time::utcDescription(*date);
    }
  }
  if (identifier_ && identifier_->rawValue < 0x40 &&
      identifier_->tagNumber() == ASN1Identifier::TagNumber::objectIdentifier) {
    if (const std::string* text = textValue()) {
      if (auto known = OID::fromRaw(*text)) {
        out += " (";
        out += known->name();
        out += ")";
      }
    }
  }
  const bool hasChildren = sub_ && !sub_->empty();
  if (hasChildren) out += " {";
  out += "\n";
  if (hasChildren) {
    for (const auto& child : *sub_) child->appendTreeText(out, indent, depth + 1);
    appendIndent();
    out += "}\n";
  }
}

const std::string* ASN1Object::textValue() const { return value_ ? std::get_if<std::string>(&*value_) : nullptr; }

const Data* ASN1Object::bytesValue() const { return value_ ? std::get_if<Data>(&*value_) : nullptr; }

std::optional<bool> ASN1Object::booleanValue() const {
  if (const bool* flag = value_ ? std::get_if<bool>(&*value_) : nullptr) return *flag;
  return std::nullopt;
}

std::optional<Date> ASN1Object::dateValue() const {
  if (const Date* date = value_ ? std::get_if<Date>(&*value_) : nullptr) return *date;
  return std::nullopt;
}

std::optional<ASN1Value> leftmostLeafValue(const ASN1Object& node) {
  const ASN1Object* current = &node;
  while (current->sub() && !current->sub()->empty()) current = current->sub()->front().get();
  return current->value();
}
