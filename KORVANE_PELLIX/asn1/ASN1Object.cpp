/*
 * Reads a decoded tree through small handles, each a shared pointer to the tree plus a node index.
 * The methods look the node up in the tree's flat arrays, where its children are the childCount
 * entries of `children` that start at firstChild. Searches and the text dump recurse over plain
 * indices, and a handle is made only for a node that is given back. A handle may have no tree, so
 * methods check tree_ before they read through it.
 */
#include "KORVANE_PELLIX/asn1/ASN1Object.h"

#include "KORVANE_PELLIX/asn1/ASN1Time.h"
#include "KORVANE_PELLIX/asn1/ASN1Tree.h"

#include <algorithm>
#include <cctype>

namespace {

using Node = ASN1Tree::Node;

// Looks at the tag number alone, so 0x06 and the context-specific 0x86 both pass. Callers that
// want only the universal type test the class themselves.
bool isObjectIdentifier(uint8_t identifier) {
  return ASN1Identifier(identifier).tagNumber() == ASN1Identifier::TagNumber::objectIdentifier;
}

// Null both for a node without a value and for one whose value is of another kind. The pointer
// leads into the tree and must not outlive it.
const std::string* textOf(const ASN1Tree& tree, uint32_t index) {
  const ASN1Value* value = tree.value(index);
  return value ? std::get_if<std::string>(value) : nullptr;
}

// Depth-first below `index`, on the tree's own indices: no handle is made for a node passed by.
uint32_t findBelow(const ASN1Tree& tree, uint32_t index, std::string_view oid) {
  const Node& node = tree.nodes[index];
  for (uint32_t i = 0; i < node.childCount; ++i) {
    const uint32_t child = tree.children[node.firstChild + i];
    if (isObjectIdentifier(tree.nodes[child].identifier)) {
      if (const std::string* text = textOf(tree, child); text && *text == oid) return child;
      continue;
    }
    // The whole subtree of a child is searched before its next sibling, so a match deep in the
    // first child wins over one directly in the second.
    if (const uint32_t hit = findBelow(tree, child, oid); hit != ASN1Tree::none) return hit;
  }
  return ASN1Tree::none;
}

std::optional<std::string> firstText(const ASN1Tree& tree, uint32_t index) {
  // Tests the pointer, not the length: an empty text counts as found and ends the search.
  if (const std::string* text = textOf(tree, index)) return *text;
  const Node& node = tree.nodes[index];
  for (uint32_t i = 0; i < node.childCount; ++i)
    if (auto text = firstText(tree, tree.children[node.firstChild + i])) return text;
  return std::nullopt;
}

void appendText(const ASN1Tree& tree, uint32_t index, std::string& out, std::string_view indent, size_t depth) {
  // One buffer for the whole tree: text built per subtree and copied upwards costs its depth
  // times over.
  auto appendIndent = [&] {
    out += indent;
    out.append(depth * 4, ' ');
  };
  const Node& node = tree.nodes[index];
  const ASN1Identifier identifier(node.identifier);
  appendIndent();
  // Marks where this node's label begins, since `out` already holds the earlier lines and only the
  // label may be put in upper case.
  const size_t start = out.size();
  out += identifier.description();
  // The lambda takes an unsigned char because std::toupper is undefined for negative values other
  // than EOF.
  std::transform(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                 out.begin() + static_cast<std::ptrdiff_t>(start),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (const ASN1Value* value = tree.value(index)) {
    out += ": ";
    if (const auto* text = std::get_if<std::string>(value)) {
      out += *text;
    } else if (const auto* bytes = std::get_if<Data>(value)) {
      out += std::to_string(bytes->size());
      out += " bytes";
    } else if (const auto* flag = std::get_if<bool>(value)) {
      out += *flag ? "true" : "false";
    } else if (const auto* date = std::get_if<Date>(value)) {
      out += asn1time::utcDescription(*date);
    }
  }
  // The class test keeps the OID name off nodes such as 0x86, which share tag number 6 but are not
  // universal.
  if (node.identifier < 0x40 && isObjectIdentifier(node.identifier)) {
    if (const std::string* text = textOf(tree, index)) {
      if (auto known = OID::fromRaw(*text)) {
        out += " (";
        out += known->name();
        out += ")";
      }
    }
  }
  // Braces depend on actual children: an empty SEQUENCE prints as a bare label, while an OCTET
  // STRING whose content decoded into children prints its value and then the block.
  const bool hasChildren = node.childCount > 0;
  if (hasChildren) out += " {";
  out += "\n";
  if (hasChildren) {
    for (uint32_t i = 0; i < node.childCount; ++i)
      appendText(tree, tree.children[node.firstChild + i], out, indent, depth + 1);
    appendIndent();
    out += "}\n";
  }
}

}  // namespace

// Checks nothing: the caller must have a tree and an index that lies within its nodes. The new
// handle shares ownership of the tree.
std::shared_ptr<ASN1Object> ASN1Object::handle(uint32_t index) const {
  return std::make_shared<ASN1Object>(tree_, index);
}

OptionalList<Data> ASN1Object::rawValue() const {
  if (!tree_) return std::nullopt;
  const uint8_t* content = tree_->content(index_);
  return Data(content, content + tree_->nodes[index_].contentSize);
}

std::optional<ASN1Value> ASN1Object::value() const {
  const ASN1Value* value = tree_ ? tree_->value(index_) : nullptr;
  if (!value) return std::nullopt;
  return *value;
}

std::optional<ASN1Identifier> ASN1Object::identifier() const {
  if (!tree_) return std::nullopt;
  return ASN1Identifier(tree_->nodes[index_].identifier);
}

// hasSub separates two cases that childCount alone would merge: nothing for a node that cannot
// have children, an empty list for one that has none. Each call builds new handles, so sub(index)
// is cheaper for a single child.
OptionalList<ASN1Object::Children> ASN1Object::sub() const {
  if (!tree_ || !tree_->nodes[index_].hasSub) return std::nullopt;
  const Node& node = tree_->nodes[index_];
  Children out;
  out.reserve(node.childCount);
  for (uint32_t i = 0; i < node.childCount; ++i) out.push_back(handle(tree_->children[node.firstChild + i]));
  return out;
}

std::shared_ptr<ASN1Object> ASN1Object::parent() const {
  if (!tree_ || tree_->nodes[index_].parent == ASN1Tree::none) return nullptr;
  return handle(tree_->nodes[index_].parent);
}

std::shared_ptr<ASN1Object> ASN1Object::sub(int64_t index) const {
  // Also covers a handle without a tree, because subCount() is then 0 and no index passes; the
  // next line can therefore use tree_ unchecked.
  if (index < 0 || index >= subCount()) return nullptr;
  return handle(tree_->children[tree_->nodes[index_].firstChild + static_cast<uint32_t>(index)]);
}

int64_t ASN1Object::subCount() const { return tree_ ? tree_->nodes[index_].childCount : 0; }

std::shared_ptr<ASN1Object> ASN1Object::findObject(std::string_view oid) const {
  if (!tree_) return nullptr;
  const uint32_t hit = findBelow(*tree_, index_, oid);
  return hit == ASN1Tree::none ? nullptr : handle(hit);
}

std::shared_ptr<ASN1Object> ASN1Object::tbsElement(uint8_t field) const {
  const int64_t count = subCount();
  // Without a version, the serial number (field 1) is child 0, hence field - 1. With six children,
  // field 6 gives child 5, field 0 is the missing version and field 7 is past the end. From seven
  // children on, the field number is the child index.
  if (count < 7) {
    if (field == 0 || field > count) return nullptr;
    return sub(field - 1);
  }
  return field < count ? sub(field) : nullptr;
}

std::optional<std::string> ASN1Object::asString() const { return tree_ ? firstText(*tree_, index_) : std::nullopt; }

std::string ASN1Object::treeText(const std::string& indent) const {
  std::string out;
  appendTreeText(out, indent, 0);
  return out;
}

void ASN1Object::appendTreeText(std::string& out, std::string_view indent, size_t depth) const {
  // Without a tree there is no label to print, so the dump is just the indentation and a line
  // break.
  if (tree_) return appendText(*tree_, index_, out, indent, depth);
  out += indent;
  out.append(depth * 4, ' ');
  out += "\n";
}

const std::string* ASN1Object::textValue() const { return tree_ ? textOf(*tree_, index_) : nullptr; }

const Data* ASN1Object::bytesValue() const {
  const ASN1Value* value = tree_ ? tree_->value(index_) : nullptr;
  return value ? std::get_if<Data>(value) : nullptr;
}

std::optional<bool> ASN1Object::booleanValue() const {
  const ASN1Value* value = tree_ ? tree_->value(index_) : nullptr;
  // The condition tests whether the value is a Boolean, not whether it is true, so a stored false
  // comes back as false and not as nothing.
  if (const bool* flag = value ? std::get_if<bool>(value) : nullptr) return *flag;
  return std::nullopt;
}

std::optional<Date> ASN1Object::dateValue() const {
  const ASN1Value* value = tree_ ? tree_->value(index_) : nullptr;
  if (const Date* date = value ? std::get_if<Date>(value) : nullptr) return *date;
  return std::nullopt;
}

// tagNumber() reports 14, 15 and 31 as endOfContent, so asking for endOfContent matches those
// nodes too.
bool ASN1Object::hasTagNumber(ASN1Identifier::TagNumber tag) const {
  return tree_ && ASN1Identifier(tree_->nodes[index_].identifier).tagNumber() == tag;
}

bool ASN1Object::isContextTag(uint8_t number) const {
  if (!tree_) return false;
  const ASN1Identifier identifier(tree_->nodes[index_].identifier);
  // Compares the raw low five bits and not tagNumber(), which would turn 14, 15 and 31 into 0.
  // Both 0x83 and 0xA3 match number 3.
  return identifier.identifierClass() == ASN1Identifier::Class::contextSpecific &&
         (identifier.rawValue & 0x1F) == number;
}

std::optional<ASN1Value> leftmostLeafValue(const ASN1Object& node) {
  // Owns the handle that `at` points to; without it the child made by sub(0) would be destroyed at
  // the end of the statement. The assignment releases the previous handle only after sub(0) has
  // been called on it.
  std::shared_ptr<ASN1Object> current;
  const ASN1Object* at = &node;
  while (at->subCount() > 0) {
    current = at->sub(0);
    at = current.get();
  }
  return at->value();
}
