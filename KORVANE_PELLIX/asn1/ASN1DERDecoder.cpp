#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"

#include "KORVANE_PELLIX/asn1/ASN1Time.h"
#include "KORVANE_PELLIX/asn1/ASN1Tree.h"
#include "platform/foundation/String.h"

#include <algorithm>
#include <limits>

namespace {

using TagNumber = ASN1Identifier::TagNumber;
using Cursor = ASN1DERDecoder::Cursor;

enum class Status { ok, outOfBuffer, tooDeep };

struct Span {
  const uint8_t* begin = nullptr;
  size_t size = 0;
  bool indefinite = false;
};

constexpr uint64_t contentLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

Status readContent(Cursor& cursor, Span& content) {
  const auto length = ASN1DERDecoder::readLength(cursor);
  content = Span{cursor.position(), 0, !length.has_value()};
  if (!length || *length >= contentLimit) return Status::ok;
  // Checked against what is there before anything is taken: a huge declared length costs nothing.
  if (*length > cursor.remaining()) {
    cursor.skip(cursor.remaining());
    return Status::outOfBuffer;
  }
  content.size = static_cast<size_t>(*length);
  cursor.skip(content.size);
  return Status::ok;
}

// Builds one compact tree: nodes in the order they are read, each node's children listed
// together once it has been read whole.
class TreeBuilder {
 public:
  explicit TreeBuilder(ASN1Tree& tree) : tree_(tree) {}

  Status parseTop(Cursor& cursor) {
    const Status status = parseElements(cursor, 1, ASN1Tree::none);
    tree_.topLevel.assign(pending_.begin(), pending_.end());
    pending_.clear();
    return status;
  }

  // The elements of [cursor, its end or an end-of-contents); their indices go on `pending_`.
  Status parseElements(Cursor& cursor, int level, uint32_t parent) {
    while (auto identifier = cursor.next()) {
      if (level > ASN1DERDecoder::maximumDepth) return Status::tooDeep;
      const uint8_t b = *identifier;
      Span content;
      if (const Status status = readContent(cursor, content); status != Status::ok) return status;
      if (b < 0x40 && !(b & 0x20)) {
        const auto tagNumber = ASN1Identifier::tagNumberFromRaw(b & 0x1F);
        if (!tagNumber || *tagNumber == TagNumber::endOfContent) return Status::ok;
      }
      const auto index = static_cast<uint32_t>(tree_.nodes.size());
      ASN1Tree::Node node;
      node.identifier = b;
      node.parent = parent;
      node.contentBegin = offsetOf(content.begin);
      node.contentSize = static_cast<uint32_t>(content.size);
      tree_.nodes.push_back(node);
      pending_.push_back(index);
      if (b & 0x20) {
        Status status;
        if (content.indefinite) {
          status = parseChildren(cursor, level + 1, index);
        } else {
          Cursor inner(content.begin, content.begin + content.size);
          status = parseChildren(inner, level + 1, index);
        }
        if (status != Status::ok) return status;
      } else if (b < 0x40 && (b & 0x1F) == static_cast<uint8_t>(TagNumber::octetString)) {
        // Content that nests too deep is taken as plain bytes, as content that does not decode: an
        // extension unknown to us may hold any DER, and the certificate around it stays readable.
        // Its nodes, made before the decode failed, go again.
        const size_t nodes = tree_.nodes.size(), children = tree_.children.size(), pending = pending_.size();
        Cursor inner(content.begin, content.begin + content.size);
        if (parseChildren(inner, level + 1, ASN1Tree::none, index) != Status::ok) {
          tree_.nodes.resize(nodes);
          tree_.children.resize(children);
          pending_.resize(pending);
        }
      }
    }
    return Status::ok;
  }

 private:
  // The elements of `cursor` become the children of `owner`, with `parent` as their parent (none
  // for those decoded out of an OCTET STRING).
  Status parseChildren(Cursor& cursor, int level, uint32_t parent, uint32_t owner) {
    const size_t first = pending_.size();
    const Status status = parseElements(cursor, level, parent);
    if (status != Status::ok) return status;
    ASN1Tree::Node& node = tree_.nodes[owner];
    node.hasSub = true;
    node.firstChild = static_cast<uint32_t>(tree_.children.size());
    node.childCount = static_cast<uint32_t>(pending_.size() - first);
    tree_.children.insert(tree_.children.end(), pending_.begin() + static_cast<std::ptrdiff_t>(first), pending_.end());
    pending_.resize(first);
    return Status::ok;
  }
  Status parseChildren(Cursor& cursor, int level, uint32_t owner) { return parseChildren(cursor, level, owner, owner); }

  uint32_t offsetOf(const uint8_t* at) const { return static_cast<uint32_t>(at - tree_.bytes.data()); }

  ASN1Tree& tree_;
  std::vector<uint32_t> pending_;  // the nodes read on each open level, innermost last
};

// The top-level elements of [begin, end) as one tree; the cursor moves past what was read.
std::vector<std::shared_ptr<ASN1Object>> parseOrThrow(Cursor& cursor) {
  if (cursor.remaining() > ASN1DERDecoder::maximumInputLength) throw ASN1Error::parseError;
  auto tree = std::make_shared<ASN1Tree>();
  tree->bytes.assign(cursor.position(), cursor.position() + cursor.remaining());
  Cursor own(tree->bytes);
  TreeBuilder builder(*tree);
  const size_t before = own.remaining();
  const Status status = builder.parseTop(own);
  cursor.skip(before - own.remaining());
  switch (status) {
    case Status::ok: break;
    case Status::outOfBuffer: throw ASN1Error::outOfBuffer;
    case Status::tooDeep: throw ASN1Error::parseError;
  }
  tree->nodes.shrink_to_fit();
  tree->children.shrink_to_fit();
  tree->topLevel.shrink_to_fit();
  std::vector<std::shared_ptr<ASN1Object>> out;
  out.reserve(tree->topLevel.size());
  for (uint32_t index : tree->topLevel) out.push_back(std::make_shared<ASN1Object>(tree, index));
  return out;
}

// Decimal digits of a number held as base-1e9 limbs, least significant first.
class BigDecimal {
 public:
  void multiplyAdd(uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (auto& limb : limbs_) {
      const uint64_t t = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(t % base);
      carry = t / base;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<uint32_t>(carry % base));
      carry /= base;
    }
  }
  // Only used on values far above the subtrahend.
  void subtract(uint32_t value) {
    uint64_t borrow = value;
    for (auto& limb : limbs_) {
      if (borrow == 0) break;
      if (limb >= borrow) {
        limb -= static_cast<uint32_t>(borrow);
        borrow = 0;
      } else {
        limb = static_cast<uint32_t>(limb + base - borrow);
        borrow = 1;
      }
    }
    while (limbs_.size() > 1 && limbs_.back() == 0) limbs_.pop_back();
  }
  void appendTo(std::string& out) const {
    if (limbs_.empty()) {
      out.push_back('0');
      return;
    }
    out += std::to_string(limbs_.back());
    for (size_t i = limbs_.size() - 1; i-- > 0;) {
      const std::string part = std::to_string(limbs_[i]);
      out.append(9 - part.size(), '0');
      out += part;
    }
  }

 private:
  static constexpr uint64_t base = 1000000000;
  std::vector<uint32_t> limbs_;
};

// Appends the subidentifier in bytes [begin, end) (7 bits a byte); `first` splits it into the
// first two arcs.
void appendSubidentifier(std::string& out, const uint8_t* begin, const uint8_t* end, bool first) {
  while (begin != end && *begin == 0x80) ++begin;  // leading zero groups add nothing
  const size_t groups = static_cast<size_t>(end - begin);
  if (groups <= 9) {  // 63 bits at most
    uint64_t v = 0;
    for (const uint8_t* p = begin; p != end; ++p) v = (v << 7) | (*p & 0x7F);
    if (first) {
      const uint64_t arc1 = v < 80 ? v / 40 : 2;
      const uint64_t arc2 = v < 80 ? v % 40 : v - 80;
      out += std::to_string(arc1) + "." + std::to_string(arc2);
    } else {
      out += std::to_string(v);
    }
    return;
  }
  BigDecimal number;
  const uint8_t* p = begin;
  const size_t head = groups % 4;  // then chunks of four groups, 28 bits each
  if (head != 0) {
    uint32_t chunk = 0;
    for (size_t i = 0; i < head; ++i) chunk = (chunk << 7) | (*p++ & 0x7F);
    number.multiplyAdd(1, chunk);
  }
  while (p != end) {
    uint32_t chunk = 0;
    for (int i = 0; i < 4; ++i) chunk = (chunk << 7) | (*p++ & 0x7F);
    number.multiplyAdd(1u << 28, chunk);
  }
  if (first) {
    out += "2.";
    number.subtract(80);
  }
  number.appendTo(out);
}

}  // namespace

std::vector<std::shared_ptr<ASN1Object>> ASN1DERDecoder::decode(const Data& data) {
  Cursor cursor(data);
  return parseOrThrow(cursor);
}

ASN1Object::Children ASN1DERDecoder::parseElements(Cursor& cursor) { return parseOrThrow(cursor); }

std::optional<uint64_t> ASN1DERDecoder::readLength(Cursor& cursor) {
  const auto first = cursor.next();
  if (!first) return 0;
  if (*first < 0x80) return *first;
  if (*first == 0x80) return std::nullopt;
  const size_t announced = *first & 0x7F;
  const size_t available = std::min(announced, cursor.remaining());
  const uint8_t* octets = cursor.position();
  cursor.skip(available);
  return bigEndianValue(octets, available).value_or(0);
}

Data ASN1DERDecoder::readContent(Cursor& cursor) {
  Span content;
  if (::readContent(cursor, content) != Status::ok) throw ASN1Error::outOfBuffer;
  return Data(content.begin, content.begin + content.size);
}

std::optional<std::string> ASN1DERDecoder::objectIdentifierString(const Data& content) {
  if (content.empty()) return std::nullopt;
  std::string out;
  const uint8_t* p = content.data();
  const uint8_t* end = p + content.size();
  bool first = true;
  while (p != end) {
    const uint8_t* start = p;
    while (p != end && (*p & 0x80)) ++p;
    if (p == end) break;  // cut off by the end of the content: dropped
    ++p;
    if (static_cast<size_t>(p - start) > maximumArcLength) break;  // unreadable: dropped, as a cut-off one
    if (!first) out.push_back('.');
    appendSubidentifier(out, start, p, first);
    first = false;
  }
  if (first) return std::nullopt;
  return out;
}

std::optional<Date> ASN1DERDecoder::parseTime(const Data& content, const std::vector<std::string_view>& formats) {
  if (!isValidUTF8(std::string_view(reinterpret_cast<const char*>(content.data()), content.size())))
    return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  for (const auto format : formats) {
    if (auto date = asn1time::parse(text, format)) return date;
  }
  return std::nullopt;
}

std::optional<uint64_t> ASN1DERDecoder::bigEndianValue(const Data& bytes) {
  return bigEndianValue(bytes.data(), bytes.size());
}

std::optional<uint64_t> ASN1DERDecoder::bigEndianValue(const uint8_t* bytes, size_t count) {
  if (count == 0 || count > 8) return std::nullopt;
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

Data ASN1DERDecoder::firstElementContent(const Data& input) {
  Cursor cursor(input);
  cursor.next();
  Span content;
  if (::readContent(cursor, content) != Status::ok) return input;
  return Data(content.begin, content.begin + content.size);
}
