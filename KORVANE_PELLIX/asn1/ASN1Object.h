#pragma once

#include "KORVANE_PELLIX/asn1/ASN1Identifier.h"
#include "KORVANE_PELLIX/asn1/OID.h"
#include "KORVANE_PELLIX/asn1/OptionalList.h"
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

class ASN1Tree;

/// One node of a decoded tree. The tree itself is compact (ASN1Tree.h): a few integers a node
/// and the decoded bytes once, every value read from those bytes when asked for. An ASN1Object
/// is a handle on one of its nodes; each handle keeps the whole tree alive, and two handles on
/// the same node compare equal. `parent` and `sub` give new handles.
class ASN1Object {
 public:
  using Children = std::vector<std::shared_ptr<ASN1Object>>;

  /// A node with nothing: no identifier, content, value or children.
  static std::shared_ptr<ASN1Object> make() { return std::make_shared<ASN1Object>(); }
  ASN1Object() = default;
  ASN1Object(std::shared_ptr<const ASN1Tree> tree, uint32_t index) : tree_(std::move(tree)), index_(index) {}

  /// The content octets as read; empty for a constructed element read up to an end-of-contents.
  OptionalList<Data> rawValue() const;
  /// Nothing for constructed elements, NULL and contents that do not decode.
  std::optional<ASN1Value> value() const;
  std::optional<ASN1Identifier> identifier() const;
  /// Set for constructed elements and for OCTET STRINGs whose content decoded (maybe empty).
  OptionalList<Children> sub() const;
  /// Nothing for top-level nodes, also those decoded out of an OCTET STRING's content.
  std::shared_ptr<ASN1Object> parent() const;

  /// The child at `index`; nothing for a negative index, one past the end or no children.
  std::shared_ptr<ASN1Object> sub(int64_t index) const;
  int64_t subCount() const;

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

  /// The value when it holds that kind, else nothing. The text and the bytes are the tree's,
  /// read once and kept while it lives.
  const std::string* textValue() const;
  const Data* bytesValue() const;
  std::optional<bool> booleanValue() const;
  std::optional<Date> dateValue() const;

  /// True when the identifier's tag number is `tag`, whatever the class.
  bool hasTagNumber(ASN1Identifier::TagNumber tag) const;
  /// True for a context-specific identifier with that number, constructed or not.
  bool isContextTag(uint8_t number) const;

  friend bool operator==(const ASN1Object& a, const ASN1Object& b) {
    return a.tree_ == b.tree_ && (a.tree_ == nullptr || a.index_ == b.index_);
  }

 private:
  std::shared_ptr<ASN1Object> handle(uint32_t index) const;

  std::shared_ptr<const ASN1Tree> tree_;  // null for a node with nothing
  uint32_t index_ = 0;
};

/// The value of the node reached by following first children while there are any.
std::optional<ASN1Value> leftmostLeafValue(const ASN1Object& node);
