/*
 * Builds OrderInfoData records from literal order replies and compares their public fields and the
 * class's static helpers with known results. The fixture parses each reply and passes the object
 * to the constructor, which does the reading, so a test has no further call to make before it
 * looks at the fields. No service is started. The harness fixes the time zone seven hours ahead of
 * UTC, and the expected dates hold only there.
 */
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/service/OrderInfoData.h"
#include "tests/KORVANE_PELLIX/credentials/RecordTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

// GoogleTest constructs a new fixture for each test, so each one starts with its own harness. The
// harness member is built before the test body runs and therefore before the first record.
class OrderInfoDataTest : public ::testing::Test {
 protected:
  static OrderInfoData orderOf(std::string_view text) { return OrderInfoData(replyOf(text)); }

  AppHarness harness{offlineRecords()};  // seven hours ahead of UTC
};

TEST_F(OrderInfoDataTest, AWholeOrderIsLaidOut) {
  const OrderInfoData order = orderOf(R"({"responseID":"R9","credentialID":42,"iccid":"8984012345678901234",
      "certificate":{"subjectDN":"CN=Owner,O=Org,C=VN","issuerDN":"CN=Example CA, C=VN"},
      "type":"RENEW","typeDesc":"Renewal","status":"PAID","statusDesc":"Paid",
      "certificateProfile":{"name":"Personal 1Y","description":"One year"},
      "signingProfile":{"counter":100,"description":"100 signatures"},
      "currencyCode":"VND","amount":1500000,"paidAt":"20240131200000","expiredAt":"20250131200000",
      "createdAt":{"COMPUTER NAME":"DESKTOP-1","OS":"Windows","OPERATING SYSTEM":"Windows 11",
                   "MAC":"00:11","MAC ADDRESS":"00:11:22:33:44:55","IP":"192.0.2.1","IP ADDRESS":"192.0.2.9",
                   "APPLICATION":"Signer","BROWSER":"Firefox","RP NAME":"Portal","DEVICE":"PC",
                   "ZONE":"Asia/Ho_Chi_Minh","COUNT":3,"AGENT":"Mozilla/5.0"}})");
  EXPECT_EQ(order.responseID, "R9");
  // The reply carries the number 42 and the record keeps it as text. The next test shows that a
  // fraction such as 1.5 is not taken.
  EXPECT_EQ(order.credentialID, "42");
  EXPECT_EQ(order.iccid, "8984012345678901234");
  EXPECT_EQ(order.image, simCredentialIcon());
  EXPECT_EQ(order.sub_dn, "Owner");
  // A name is laid out in ten fixed positions, with an empty string where the reply's name lacks
  // that part. CN lands at index 1, O at 6 and C at 9, so the titles can be matched by index.
  ASSERT_EQ(order.arraySub.size(), 10u);
  EXPECT_EQ(order.arraySub, (Texts{"", "Owner", "", "", "", "", "Org", "", "", "VN"}));
  // The issuer text has a space after its comma. The space does not stop "C" from being
  // recognised, but it stays in the value, which is why " VN" begins with a blank.
  EXPECT_EQ(order.arrayIss, (Texts{"", "Example CA", "", "", "", "", "", "", "", " VN"}));
  EXPECT_EQ(order.titleSub.size(), 10u);
  EXPECT_EQ(order.titleIss, order.titleSub);
  EXPECT_EQ(order.titleSub[1], localizedText("label.certificate.subject.cn"));
  // Both infoType and orderType are filled from the one "type" entry.
  EXPECT_EQ(order.infoType, "RENEW");
  EXPECT_EQ(order.orderType, "RENEW");
  EXPECT_EQ(order.orderTypeDesc, "Renewal");
  EXPECT_EQ(order.orderStatus, "PAID");
  EXPECT_EQ(order.orderStatusDes, "Paid");
  EXPECT_EQ(order.profileName, "Personal 1Y");
  EXPECT_EQ(order.profileDes, "One year");
  EXPECT_EQ(order.numSignature, "100");
  EXPECT_EQ(order.profileSignature, "100 signatures");
  EXPECT_EQ(order.currencyCode, "VND");
  // The sign for "VND", a space, and the amount in groups of three parted by dots, whatever the
  // harness's en_US locale would use.
  EXPECT_EQ(order.amount, "₫ 1.500.000");
  EXPECT_EQ(order.paidAT, "01/02/2024 03:00:00") << "the instant shown once in +07:00";
  EXPECT_EQ(order.expiredAt, "01/02/2025 03:00:00");
  // The second name read wins.
  EXPECT_EQ(order._computer, "DESKTOP-1");
  // Which name is read second differs by entry: "OS" beats "OPERATING SYSTEM" and "IP" beats "IP
  // ADDRESS", but "MAC ADDRESS" beats "MAC".
  EXPECT_EQ(order._os, "Windows");
  EXPECT_EQ(order._mac, "00:11:22:33:44:55");
  EXPECT_EQ(order._ip, "192.0.2.1");
  EXPECT_EQ(order._app, "Signer");
  EXPECT_EQ(order._browser, "Firefox");
  EXPECT_EQ(order._rp, "Portal");
  EXPECT_EQ(order._device, "PC");
  // What remains once the known names are taken out is AGENT, COUNT and ZONE, and COUNT holds a
  // number. The two lists run in parallel, so index 0 is AGENT in both.
  EXPECT_EQ(order.newArrKey, (Texts{"AGENT", "ZONE"})) << "sorted, the number left out";
  EXPECT_EQ(order.newArrVal, (Texts{"Mozilla/5.0", "Asia/Ho_Chi_Minh"}));
  EXPECT_FALSE(order.newDictionary);
}

TEST_F(OrderInfoDataTest, EachFieldIsReadOnlyAsTyped) {
  struct Case {
    const char* reply;
    const char* credentialID;
    // True when "iccid" is a string, even an empty one. The number 7 does not count and gives the
    // remote icon.
    bool simIcon;
    const char* counter;  // numSignature
    const char* amount;
    const char* paidAt;
    const char* expiredAt;
  };
  // The text shown for a counter of -1, while 0 stays "0". It must outlive the table, because a
  // row keeps only the pointer from c_str().
  const std::string unlimited = localizedText("label.certificate.total.unlimited");
  const Case cases[] = {
      {R"({"credentialID":"42","iccid":"","certificate":{}})", "42", true, "", "", "", ""},
      {R"({"credentialID":"C-1","certificate":{},"signingProfile":{"counter":-1}})", "C-1", false, unlimited.c_str(),
       "", "", ""},
      {R"({"credentialID":1.5,"iccid":7,"certificate":{},"signingProfile":{"counter":0}})", "", false, "0", "", "", ""},
      {R"({"certificate":{},"amount":1000,"currencyCode":"USD"})", "", false, "", "$ 1.000", "", ""},
      {R"({"certificate":{},"amount":250000})", "", false, "", " 250.000", "", ""},
      {R"({"certificate":{},"amount":"250000","currencyCode":"VND"})", "", false, "", "", "", ""},
      {R"({"certificate":{},"paidAt":"2024-01-31","expiredAt":"20240101165959"})", "", false, "", "", "",
       "01/01/2024 23:59:59"},
      // Without a certificate object nothing after the icon is read.
      {R"({"credentialID":5,"iccid":"89","certificate":"CN=A","amount":1000,"currencyCode":"VND",
          "signingProfile":{"counter":3},"paidAt":"20240131200000"})",
       "5", true, "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    const OrderInfoData order = orderOf(c.reply);
    EXPECT_EQ(order.credentialID, c.credentialID);
    EXPECT_EQ(order.image, c.simIcon ? simCredentialIcon() : remoteCredentialIcon());
    EXPECT_EQ(order.numSignature, c.counter);
    EXPECT_EQ(order.amount, c.amount);
    EXPECT_EQ(order.paidAT, c.paidAt);
    EXPECT_EQ(order.expiredAt, c.expiredAt);
  }
  // Two null icons would satisfy the comparisons in the loop, so both must exist and differ for
  // the icon column to mean anything.
  ASSERT_TRUE(simCredentialIcon() && remoteCredentialIcon());
  EXPECT_NE(simCredentialIcon(), remoteCredentialIcon());
  // An array is no certificate object either, so the reading stops there and the status and type
  // stay empty although the reply has them.
  const OrderInfoData noCertificate = orderOf(R"({"certificate":[],"status":"PAID","type":"NEW"})");
  EXPECT_TRUE(noCertificate.arraySub.empty() && noCertificate.orderStatus.empty() && noCertificate.infoType.empty());
}

TEST_F(OrderInfoDataTest, AmountsAndCurrencies) {
  // At most two decimals are kept, after a comma: 1234.567 is rounded to "1.234,57" and 1000000.5
  // shows one decimal. Whole amounts get no decimal part, and below 1000 there is no group.
  const std::pair<double, const char*> amounts[] = {
      {1500000, "1.500.000"}, {1000000.5, "1.000.000,5"}, {999, "999"}, {0, "0"}, {1234.567, "1.234,57"}};
  for (auto [amount, text] : amounts) EXPECT_EQ(OrderInfoData::formatAmount(amount), std::optional<std::string>(text));
  EXPECT_EQ(OrderInfoData::currencySymbol("VND"), std::optional<std::string>("₫"));
  EXPECT_EQ(OrderInfoData::currencySymbol("USD"), std::optional<std::string>("$"));
  // No code gives no symbol. A record without a currency still writes the space that would follow
  // the sign, hence " 250.000" in the table above.
  EXPECT_EQ(OrderInfoData::currencySymbol(""), std::nullopt);
  // A currency nobody knows: asked again in "<code less its last letter>_en", which answers the code.
  EXPECT_EQ(OrderInfoData::currencySymbol("XQQ"), std::optional<std::string>("XQQ"));
}

TEST_F(OrderInfoDataTest, OtherRequesterEntriesAreSortedTextsOnly) {
  const auto [names, values] = OrderInfoData::otherInfoEntries(
      replyOf(R"({"b":"2","IP":"x","Ä":"umlaut","a":"1","Z":"z","n":null,"list":["x"],"ip":"lower"})"));
  // "IP" is left out as a known name while "ip" stays, so names are compared by case. The order is
  // that of the bytes: "Z" before "a", and "Ä" last. The null and the list are dropped because
  // they are not texts.
  EXPECT_EQ(names, (Texts{"Z", "a", "b", "ip", "Ä"}));
  EXPECT_EQ(values, (Texts{"z", "1", "2", "lower", "umlaut"}));
}

}  // namespace
