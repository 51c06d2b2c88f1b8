/*
 * Checks the PKCS7 reader against messages made by OpenSSL, whose own reading supplies the
 * expected certificates, and against DER put together by hand for unusual shapes. The hand-made
 * helpers nest: attributes go into a SET, encapsulated wraps the content with its type,
 * signedDataWith adds version and digest algorithms, and contentInfo puts the outer type in front.
 * The tests go from content and certificates through construction errors to the receipt held in
 * the signed content, with its rules for attributes and dates.
 */
#include "KORVANE_PELLIX/asn1/PKCS7.h"

#include "tests/KORVANE_PELLIX/asn1/DERBuilder.h"
#include "tests/KORVANE_PELLIX/asn1/OpenSSLFixtures.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

// The outer message must carry this type; dataType marks the content wrapped inside it.
constexpr const char* signedDataType = "1.2.840.113549.1.7.2";
constexpr const char* dataType = "1.2.840.113549.1.7.1";

using Failure = std::variant<std::monostate, ASN1Error, PKCS7Error>;

// Turns a thrown error into a value, so that one table can hold both error types and success,
// which is std::monostate. An exception of another type passes through and fails the test.
Failure constructionFailure(const Data& input) {
  try {
    PKCS7 signedData(input);
  } catch (ASN1Error error) {
    return error;
  } catch (PKCS7Error error) {
    return error;
  }
  return std::monostate{};
}

// The content follows its type inside an explicit [0], the same shape that encapsulated builds one
// level further in.
Data contentInfo(const Data& signedData) { return der::seq({der::oid(signedDataType), der::tlv(0xA0, signedData)}); }

// One algorithm in the SET: the SHA-256 OID with a NULL (05 00) as its parameter.
Data sha256Algorithms() { return der::set({der::seq({der::oid("2.16.840.1.101.3.4.2.1"), der::tlv(0x05, {})})}); }

Data encapsulated(const Data& wrapped) { return der::seq({der::oid(dataType), der::tlv(0xA0, wrapped)}); }

// Signed data by hand: version, digest algorithms, content, then whatever follows.
Data signedDataWith(const Data& content, std::initializer_list<Data> rest = {der::set({})}) {
  // `rest` holds the siblings after the content in their order: certificates [0], CRLs [1], signer
  // infos. The default is an empty SET of signer infos.
  Data tail = der::cat(rest);
  return contentInfo(der::seq({der::integer({1}), sha256Algorithms(), content, tail}));
}

struct Signed {
  Data der;
  std::vector<Data> certificates;  // what OpenSSL puts in the set, in its order
};

Signed openSSLSignedData(const Data& content, ossl::SignedDataForm form) {
  // The default subject key is rsaKey(), so the message below has to be signed with that key. The
  // second certificate gets its own serial and key so that the two can be told apart.
  const Data signer = ossl::makeCertificate({});
  ossl::CertificateOptions intermediate;
  intermediate.serial = 77;
  intermediate.key = ossl::ecKey();
  const Data extra = ossl::makeCertificate(intermediate);
  Signed out{ossl::makeSignedData(content, signer, ossl::rsaKey(), form, {extra}), {}};
  out.certificates = ossl::signedDataCertificates(out.der);
  return out;
}

Data certificateBytes(const X509Certificate& certificate) {
  // rawValue holds the content without its header, so the SEQUENCE header is put back to compare
  // whole certificates.
  return der::tlv(0x30, *certificate.asn1().front()->rawValue());
}

// Builds a SEQUENCE of the type, the integer 1 and an OCTET STRING around the value. Type 1701 is
// 0x06A5, so its content octets are 06 A5.
Data attribute(uint64_t type, const Data& value) {
  Data typeBytes;
  for (uint64_t rest = type; rest != 0; rest >>= 8) typeBytes.insert(typeBytes.begin(), static_cast<uint8_t>(rest));
  // A set top bit would make the INTEGER negative, so a zero goes in front: 255 becomes 00 FF.
  if (!typeBytes.empty() && typeBytes.front() & 0x80) typeBytes.insert(typeBytes.begin(), 0);
  return der::seq({der::tlv(0x02, typeBytes), der::integer({1}), der::octets(value)});
}

// The attributes are wrapped in an OCTET STRING, the form in which data content is carried.
PKCS7 receiptSignedData(const Data& attributes) { return PKCS7(signedDataWith(encapsulated(der::octets(attributes)))); }

Date utc(double unixSeconds) { return Date::fromTimeIntervalSince1970(unixSeconds); }

}  // namespace

using PKCS7Test = ASN1Test;

TEST_F(PKCS7Test, SignedDataFromOpenSSL) {
  const Data content = dataFromString("signed content");
  const auto made = openSSLSignedData(content, ossl::SignedDataForm::withCertificates);
  // Stops the test here, because the checks below index into this list.
  ASSERT_EQ(made.certificates.size(), 2u);
  const PKCS7 signedData(made.der);
  EXPECT_EQ(signedData.digestAlgorithm(), "2.16.840.1.101.3.4.2.1");
  EXPECT_EQ(signedData.digestAlgorithmName(), "sha256");
  EXPECT_EQ(signedData.data(), content);
  const auto certificates = signedData.certificates();
  ASSERT_EQ(certificates.size(), 2u);
  for (size_t i = 0; i < certificates.size(); ++i) {
    // The expected order is read back from the message, since the set need not keep the order in
    // which certificates were given to OpenSSL.
    EXPECT_EQ(certificateBytes(certificates[i]), made.certificates[i]) << i;
    EXPECT_EQ(certificates[i].serialNumber(), X509Certificate::fromDER(made.certificates[i]).serialNumber()) << i;
  }
  ASSERT_TRUE(signedData.certificate());
  EXPECT_EQ(certificateBytes(*signedData.certificate()), made.certificates[0]);
  // Both certificates have the default subject, so this holds whichever of them is first.
  EXPECT_EQ(signedData.certificate()->subject(OID::commonName), std::vector<std::string>{"Example Person"});
}

TEST_F(PKCS7Test, WithoutCertificatesTheSignerInfosAreNotTakenForThem) {
  const Data content = dataFromString("signed content");
  const auto made = openSSLSignedData(content, ossl::SignedDataForm::withoutCertificates);
  EXPECT_TRUE(made.certificates.empty());
  const PKCS7 signedData(made.der);
  // With certificates present the fourth place is theirs, so position alone can't tell the two
  // apart.
  ASSERT_EQ(signedData.mainBlock()->subCount(), 4);  // the fourth child is the signer infos
  EXPECT_EQ(signedData.certificate(), std::nullopt);
  EXPECT_TRUE(signedData.certificates().empty());
  EXPECT_EQ(signedData.data(), content);

  // Nor the CRLs in front of them.
  const Data crls = der::tlv(0xA1, der::seq({der::seq({der::integer({1})})}));
  // The [1] wrapper holds a SEQUENCE, as a set of certificates would, so its tag is what sets it
  // apart.
  const PKCS7 withCRLs(signedDataWith(encapsulated(der::octets({0x61})), {crls, der::set({})}));
  EXPECT_TRUE(withCRLs.certificates().empty());
  EXPECT_EQ(withCRLs.certificate(), std::nullopt);
}

TEST_F(PKCS7Test, DetachedSignatureHasNoData) {
  const auto made = openSSLSignedData(dataFromString("elsewhere"), ossl::SignedDataForm::detached);
  const PKCS7 signedData(made.der);
  // Only the content is left out of a detached message; the certificates are still there, as the
  // last check shows.
  EXPECT_EQ(signedData.data(), std::nullopt);
  EXPECT_EQ(signedData.receipt(), std::nullopt);
  EXPECT_EQ(signedData.certificates().size(), 2u);
}

TEST_F(PKCS7Test, ConstructionErrors) {
  const Data validSignedData = der::seq({der::integer({1}), sha256Algorithms()});
  // Grows from the inside out: a NULL within 100 nested SEQUENCEs.
  Data tooDeep{0x05, 0x00};
  for (int level = 0; level < 100; ++level) tooDeep = der::seq({tooDeep});
  // Deep DER inside an OCTET STRING is kept as its bytes: only the structure is capped.
  Data deepInOctets = der::octets({0x05, 0x00});
  for (int level = 0; level < 100; ++level) deepInOctets = der::octets(deepInOctets);
  // The content alone is 1 << 20 bytes, so with the headers around it the message is larger than 1
  // MiB.
  Data tooLong =
      contentInfo(der::seq({der::integer({1}), sha256Algorithms(), encapsulated(der::octets(Data(1 << 20, 0x61)))}));
  // A first element that isn't the signed data OID gives notSupported; with the right OID, a
  // missing or empty [0] gives parseError. 30 10 06 09 announces 16 content bytes but has two,
  // hence outOfBuffer. Errors of the DER decoder arrive as ASN1Error, not translated into
  // PKCS7Error.
  const std::pair<Data, Failure> cases[] = {
      {contentInfo(validSignedData), std::monostate{}},
      {der::seq({der::oid(dataType), der::tlv(0xA0, der::octets({0x61}))}), PKCS7Error::notSupported},
      {der::seq({der::integer({1}), der::tlv(0xA0, validSignedData)}), PKCS7Error::notSupported},
      {der::seq({der::oid(signedDataType)}), PKCS7Error::parseError},
      {der::seq({der::oid(signedDataType), der::tlv(0xA0, {})}), PKCS7Error::parseError},
      {{}, PKCS7Error::parseError},
      {{0x00, 0x00}, PKCS7Error::parseError},
      {{0x30, 0x10, 0x06, 0x09}, ASN1Error::outOfBuffer},
      {contentInfo(der::seq({der::integer({1}), sha256Algorithms(), encapsulated(tooDeep)})), ASN1Error::parseError},
      {contentInfo(der::seq({der::integer({1}), sha256Algorithms(), encapsulated(deepInOctets)})), std::monostate{}},
      {tooLong, ASN1Error::parseError},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The index is printed instead of the input, since one input is over a megabyte.
    EXPECT_EQ(constructionFailure(cases[i].first), cases[i].second) << "case " << i;
  }
}

TEST_F(PKCS7Test, ReadersByHand) {
  const Data certificate = ossl::makeCertificate({});
  const Data childless = der::seq({});
  // The empty SEQUENCE between the two certificates is passed over, so three children give two
  // certificates.
  const PKCS7 three(signedDataWith(encapsulated(der::octets(dataFromString("abc"))),
                                   {der::tlv(0xA0, der::cat({certificate, childless, certificate})), der::set({})}));
  EXPECT_EQ(three.certificates().size(), 2u);
  EXPECT_TRUE(three.certificate());
  EXPECT_EQ(three.data(), dataFromString("abc"));

  // An empty digest set gives neither algorithm nor name, and nothing follows the content, so
  // there is no place to find certificates.
  const PKCS7 bare(contentInfo(der::seq({der::integer({1}), der::set({}), encapsulated(der::octets({0x61}))})));
  EXPECT_EQ(bare.digestAlgorithm(), std::nullopt);
  EXPECT_EQ(bare.digestAlgorithmName(), std::nullopt);
  EXPECT_EQ(bare.certificate(), std::nullopt);
  EXPECT_TRUE(bare.certificates().empty());

  // A digest OID without a known name is reported in dotted form. The content element is absent
  // too, which data() reports as nothing.
  const PKCS7 unknownDigest(contentInfo(der::seq({der::integer({1}), der::set({der::seq({der::oid("1.2.3.4")})})})));
  EXPECT_EQ(unknownDigest.digestAlgorithmName(), "1.2.3.4");
  EXPECT_EQ(unknownDigest.data(), std::nullopt);

  // 0xFF can't occur in UTF-8, so the rows with it show that content comes back as bytes, not by
  // way of text. In the nested row the content is 30 03 02 01 05 and the SEQUENCE header is
  // dropped, leaving 02 01 05. An empty OCTET STRING counts as no data.
  const std::pair<Data, std::optional<Data>> contents[] = {
      {der::octets({0x61, 0x62, 0xFF}), Data{0x61, 0x62, 0xFF}},
      // Split into parts inside a constructed OCTET STRING.
      {der::tlv(0x24, der::cat({der::octets({0xFF, 0x01}), der::octets(dataFromString("xy"))})),
       Data{0xFF, 0x01, 'x', 'y'}},
      // Content that is itself DER comes back as its elements' contents.
      {der::octets(der::seq({der::integer({5})})), Data{0x02, 0x01, 0x05}},
      {der::octets({}), std::nullopt},
  };
  for (const auto& [wrapped, expected] : contents) {
    EXPECT_EQ(PKCS7(signedDataWith(encapsulated(wrapped))).data(), expected) << ::testing::PrintToString(wrapped);
  }
}

TEST_F(PKCS7Test, ReceiptFromSignedContent) {
  // The three dates use the accepted spellings: plain UTC, milliseconds, and an offset. 1712 holds
  // an INTEGER where a date text is needed, so cancellationDate stays empty, and the unknown 9999
  // is passed over.
  const Data purchase = der::set({attribute(1701, der::integer({2})), attribute(1702, der::utf8("product.one")),
                                  attribute(1703, der::utf8("1000")), attribute(1705, der::utf8("999")),
                                  attribute(1704, der::text(0x16, "2020-01-02T03:04:05Z")),
                                  attribute(1706, der::text(0x16, "2020-01-02T03:04:05.678Z")),
                                  attribute(1708, der::text(0x16, "2020-01-02T10:04:05+07:00")),
                                  attribute(1711, der::integer({0x01, 0x00})), attribute(1719, der::integer({0})),
                                  attribute(1712, der::integer({1})), attribute(9999, der::utf8("ignored"))});
  const Data bundle = der::utf8("com.example.app");
  // Types 4 and 5 hold raw bytes, whereas the texts are DER strings inside the attribute. Type 17
  // occurs twice and each one adds a purchase, even the empty SET, so two are expected.
  const Data receiptContent = der::set(
      {attribute(2, bundle), attribute(3, der::utf8("1.2")), attribute(19, der::utf8("1.0")),
       attribute(4, {0x01, 0x02}), attribute(5, Data(20, 0xEE)), attribute(12, der::text(0x16, "2020-01-02T03:04:05Z")),
       attribute(21, der::text(0x16, "not a date")), attribute(17, purchase), attribute(17, der::set({}))});
  const auto made = openSSLSignedData(receiptContent, ossl::SignedDataForm::withCertificates);
  const auto receipt = PKCS7(made.der).receipt();
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->bundleIdentifier, "com.example.app");
  // The identifier is kept twice: as text and as the DER of the string, header included.
  EXPECT_EQ(receipt->bundleIdentifierData, bundle);
  EXPECT_EQ(receipt->bundleVersion, "1.2");
  EXPECT_EQ(receipt->originalApplicationVersion, "1.0");
  EXPECT_EQ(receipt->opaqueValue, (Data{0x01, 0x02}));
  EXPECT_EQ(receipt->sha1, Data(20, 0xEE));
  const Date expected = utc(1577934245);  // 2020-01-02 03:04:05 UTC
  EXPECT_EQ(receipt->receiptCreationDate, expected);
  EXPECT_EQ(receipt->receiptCreationDateString, "2020-01-02T03:04:05Z");
  EXPECT_EQ(receipt->receiptExpirationDate, std::nullopt);
  // Text that is no date is still kept as the string, while the date itself stays empty.
  EXPECT_EQ(receipt->receiptExpirationDateString, "not a date");
  ASSERT_TRUE(receipt->inAppPurchases);
  ASSERT_EQ(receipt->inAppPurchases->size(), 2u);
  const auto& first = (*receipt->inAppPurchases)[0];
  EXPECT_EQ(first.quantity, 2u);
  EXPECT_EQ(first.productId, "product.one");
  EXPECT_EQ(first.transactionId, "1000");
  EXPECT_EQ(first.originalTransactionId, "999");
  EXPECT_EQ(first.purchaseDate, expected);
  EXPECT_EQ(first.originalPurchaseDate, utc(1577934245.678));
  // 10:04:05 at +07:00 is 03:04:05 UTC, the same moment as the purchase date.
  EXPECT_EQ(first.expiresDate, expected);
  // The two content octets 01 00 are read with the highest first: 1 * 256 + 0.
  EXPECT_EQ(first.webOrderLineItemId, 256u);
  EXPECT_EQ(first.isInIntroOfferPeriod, 0u);
  EXPECT_EQ(first.cancellationDate, std::nullopt);
  const auto& empty = (*receipt->inAppPurchases)[1];
  EXPECT_FALSE(empty.quantity || empty.productId || empty.purchaseDate);
}

TEST_F(PKCS7Test, ReceiptAttributeRules) {
  // Later attributes overwrite; a missing text clears a text field but leaves the dates alone.
  auto receipt = receiptSignedData(
                     der::set({attribute(3, der::utf8("1.2")), attribute(3, der::integer({1})),
                               attribute(12, der::utf8("2020-01-02T03:04:05Z")), attribute(12, der::integer({1})),
                               attribute(21, der::utf8("2020-01-02T03:04:05Z")), attribute(21, der::utf8("garbage"))}))
                     .receipt();
  ASSERT_TRUE(receipt);
  // The second type 3 is an INTEGER without text, so it wipes "1.2". The second type 12 has no
  // text either, yet the first date and its string remain. The second type 21 does have text, so
  // it replaces the string, and the date is cleared because "garbage" can't be parsed.
  EXPECT_EQ(receipt->bundleVersion, std::nullopt);
  EXPECT_EQ(receipt->receiptCreationDateString, "2020-01-02T03:04:05Z");
  EXPECT_TRUE(receipt->receiptCreationDate);
  EXPECT_EQ(receipt->receiptExpirationDateString, "garbage");
  EXPECT_EQ(receipt->receiptExpirationDate, std::nullopt);
  // Without a type 17 attribute the list is absent, not empty.
  EXPECT_EQ(receipt->inAppPurchases, std::nullopt);

  // A type longer than eight bytes is no known type.
  const Data longType =
      der::seq({der::integer({1, 0, 0, 0, 0, 0, 0, 0, 2}), der::integer({1}), der::octets(der::utf8("x"))});
  receipt = receiptSignedData(der::set({longType})).receipt();
  ASSERT_TRUE(receipt);
  // Cut to 64 bits, the nine octets would read as 2, the type of the bundle identifier, so a value
  // here would show that the top octet was lost.
  EXPECT_EQ(receipt->bundleIdentifier, std::nullopt);

  // In-app fields of the wrong kind.
  receipt = receiptSignedData(
                der::set({attribute(17, der::set({attribute(1702, der::integer({5})),
                                                  attribute(1701, der::integer({1, 2, 3, 4, 5, 6, 7, 8, 9}))}))}))
                .receipt();
  ASSERT_TRUE(receipt && receipt->inAppPurchases);
  // 1702 has an INTEGER where text is needed and 1701 a number of nine octets, one more than 64
  // bits hold. Both fields stay empty, but the purchase is still listed.
  EXPECT_EQ(receipt->inAppPurchases->at(0).productId, std::nullopt);
  EXPECT_EQ(receipt->inAppPurchases->at(0).quantity, std::nullopt);

  // A development receipt wraps its attributes once more.
  receipt = receiptSignedData(der::seq({der::set({attribute(2, der::utf8("Xcode")), attribute(3, der::utf8("9"))})}))
                .receipt();
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->bundleIdentifier, "Xcode");
  EXPECT_EQ(receipt->bundleVersion, "9");
  // A text in place of the attributes gives no receipt at all, not one with empty fields.
  EXPECT_EQ(receiptSignedData(der::utf8("Xcode")).receipt(), std::nullopt);

  // No data content at all.
  EXPECT_EQ(PKCS7(contentInfo(der::seq({der::integer({1}), sha256Algorithms()}))).receipt(), std::nullopt);
}

TEST_F(PKCS7Test, ReceiptDates) {
  // The first two rows are the same moment, as the offset of seven hours is taken off. A space
  // instead of T with no zone is refused, and so is an empty text.
  const std::pair<const char*, std::optional<Date>> cases[] = {
      {"2020-01-02T03:04:05Z", utc(1577934245)},
      {"2020-01-02T10:04:05+07:00", utc(1577934245)},
      {"2020-01-02T03:04:05.678Z", utc(1577934245.678)},
      {"2020-01-02 03:04:05", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(PKCS7::parseReceiptDate(text), expected) << text;
  EXPECT_EQ(PKCS7::receiptMillisecondDateFormatter().date("2020-01-02T03:04:05.678Z"), utc(1577934245.678));
  // The formatter for whole seconds refuses a fraction, so parseReceiptDate can't rely on it alone
  // for the third row.
  EXPECT_EQ(PKCS7::receiptDateFormatter().date("2020-01-02T03:04:05.678Z"), std::nullopt);
}
