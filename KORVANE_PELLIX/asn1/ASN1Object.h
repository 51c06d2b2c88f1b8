#pragma once

#include "KORVANE_PELLIX/asn1/ASN1Identifier.h"
#include "KORVANE_PELLIX/asn1/OID.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

/// A decoded content: text, bytes, a Boolean or an instant.
using ASN1Value = std::variant<std::string, Data, bool, Date>;

/// One node of a decoded tree. A node owns its children; `parent` never keeps a node alive, so a
/// tree lives as long as somebody holds its top-level nodes (or the subtree they hold).
class ASN1Object {
 public:
  using Children = std::vector<std::shared_ptr<ASN1Object>>;

  static std::shared_ptr<ASN1Object> make() { return std::make_shared<ASN1Object>(); }

  /// The content octets as read; empty for a constructed element read up to an end-of-contents.
  const std::optional<Data>& rawValue() const { return rawValue_; }
  void setRawValue(std::optional<Data> rawValue) { rawValue_ = std::move(rawValue); }
  /// Nothing for constructed elements, NULL and contents that do not decode.
  const std::optional<ASN1Value>& value() const { return value_; }
  void setValue(std::optional<ASN1Value> value) { value_ = std::move(value); }
  const std::optional<ASN1Identifier>& identifier() const { return identifier_; }
  void setIdentifier(std::optional<ASN1Identifier> identifier) { identifier_ = identifier; }
  /// Set for constructed elements and for OCTET STRINGs whose content decoded (maybe empty).
  const std::optional<Children>& sub() const { return sub_; }
  void setSub(std::optional<Children> sub) { sub_ = std::move(sub); }
  /// Nothing for top-level nodes, also those decoded out of an OCTET STRING's content.
  std::shared_ptr<ASN1Object> parent() const { return parent_.lock(); }
  void setParent(const std::shared_ptr<ASN1Object>& parent) { parent_ = parent; }

  /// The child at `index`; nothing for a negative index, one past the end or no children.
  std::shared_ptr<ASN1Object> sub(int64_t index) const;
  int64_t subCount() const { return sub_ ? static_cast<int64_t>(sub_->size()) : 0; }

  /// The first OBJECT IDENTIFIER node below this one (never this one) whose text is exactly
  /// `oid`, depth-first. A node whose tag number is that of an OBJECT IDENTIFIER, whatever its
  /// class, is compared and never entered.
  std::shared_ptr<ASN1Object> findObject(std::string_view oid) const;
  std::shared_ptr<ASN1Object> findObject(OID knownOID) const { return findObject(knownOID.rawValue()); }

  /// A field of a TBSCertificate by its number (0 version ... 7 extensions), by position: with
  /// fewer than seven children the version is taken as missing and the others shift down.
  std::shared_ptr<ASN1Object> tbsElement(uint8_t field) const;

  /// The value when it is text, else the first text found in the children, depth-first.
  std::optional<std::string> asString() const;
  std::string description() const { return treeText(""); }
  /// An indented dump of this node and its subtree, one line a node.
  std::string treeText(const std::string& indent) const;
  /// The same dump appended to `out`, each line indented by `indent` and four blanks a level
  /// below this node's `depth`.
  void appendTreeText(std::string& out, std::string_view indent, size_t depth) const;

  /// The value when it holds that kind, else nothing.
  const std::string* textValue() const;
  const Data* bytesValue() const;
  std::optional<bool> booleanValue() const;
  std::optional<Date> dateValue() const;

  /// True when the identifier's tag number is `tag`, whatever the class.
  bool hasTagNumber(ASN1Identifier::TagNumber tag) const { return identifier_ && identifier_->tagNumber() == tag; }
  /// True for a context-specific identifier with that number, constructed or not.
  bool isContextTag(uint8_t number) const {
    return identifier_ && identifier_->identifierClass() == ASN1Identifier::Class::contextSpecific &&
           (identifier_->rawValue & 0x1F) == number;
  }

 private:
  std::optional<Data> rawValue_;
  std::optional<ASN1Value> value_;
  std::optional<ASN1Identifier> identifier_;
  std::optional<Children> sub_;
  std::weak_ptr<ASN1Object> parent_;
};

/// The value of the node reached by following first children while there are any.
std::optional<ASN1Value> leftmostLeafValue(const ASN1Object& node);
