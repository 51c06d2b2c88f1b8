#pragma once

#include "KORVANE_PELLIX/asn1/ASN1Error.h"
#include "KORVANE_PELLIX/asn1/ASN1Object.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Reads DER, and the lenient BER forms (indefinite lengths, long length forms), into trees.
/// Malformed lengths and unknown tags never fail; input that ends inside a content does.
class ASN1DERDecoder {
 public:
  /// A forward-only reader over bytes that outlive it.
  class Cursor {
   public:
    Cursor(const uint8_t* begin, const uint8_t* end) : at_(begin), end_(end) {}
    explicit Cursor(const Data& data) : Cursor(data.data(), data.data() + data.size()) {}
    explicit Cursor(Data&&) = delete;  // would outlive its bytes
    std::optional<uint8_t> next() {
      if (at_ == end_) return std::nullopt;
      return *at_++;
    }
    size_t remaining() const { return static_cast<size_t>(end_ - at_); }
    const uint8_t* position() const { return at_; }
    void skip(size_t count) { at_ += count; }

   private:
    const uint8_t* at_;
    const uint8_t* end_;
  };

  /// Nested elements beyond this many levels make the decode fail with `parseError`, so crafted
  /// input cannot exhaust the stack. Inside an OCTET STRING, content that would nest deeper is
  /// not read as ASN.1: the string keeps its text or bytes, as for content that does not decode.
  static constexpr int maximumDepth = 64;
  /// Longer input is refused with `parseError`: certificates and signed replies are a few KB, and
  /// a tree of the smallest nodes takes about 15 times its input's memory (ASN1Tree.h;
  /// `korvane_pellix_asn1_memory_benchmark`).
  static constexpr size_t maximumInputLength = 1 << 20;
  /// Longer subidentifiers (in content bytes) are unreadable: no arc seen in practice comes near,
  /// and an exact decimal costs time quadratic in the length.
  static constexpr size_t maximumArcLength = 512;

  /// The top-level nodes, of one tree that holds its own copy of the input. Throws `outOfBuffer`,
  /// or `parseError` for input nested too deep or longer than `maximumInputLength`.
  static std::vector<std::shared_ptr<ASN1Object>> decode(const Data& data);
  /// The elements up to the cursor's end or an end-of-contents element; throws as `decode`.
  static ASN1Object::Children parseElements(Cursor& cursor);
  /// The declared length; nothing for the indefinite form. Never fails: missing length octets are
  /// skipped and more than eight give 0.
  static std::optional<uint64_t> readLength(Cursor& cursor);
  /// The content of the element whose identifier was just read; throws `outOfBuffer`.
  static Data readContent(Cursor& cursor);
  /// Dotted text with every arc in exact decimal; nothing for no content. A subidentifier cut off
  /// by the end of the content, or longer than `maximumArcLength`, ends the text (nothing when
  /// it is the first).
  static std::optional<std::string> objectIdentifierString(const Data& content);
  /// The first of `formats` that reads the whole UTF-8 text of `content`.
  static std::optional<Date> parseTime(const Data& content, const std::vector<std::string_view>& formats);
  /// One to eight bytes as a big-endian number; nothing for none or more.
  static std::optional<uint64_t> bigEndianValue(const Data& bytes);
  static std::optional<uint64_t> bigEndianValue(const uint8_t* bytes, size_t count);
  /// The content of the first element of `input`; all of `input` when that runs past its end.
  static Data firstElementContent(const Data& input);
};
