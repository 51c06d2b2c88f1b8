#pragma once

#include "platform/foundation/JSON.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class UIImage;

/// The reply of "/orders/info" as the order screen lays it out: the credential and its icon,
/// the certificate's subject and issuer rows, the profiles, the price, the order's state and
/// dates, and where the order was placed from.
class OrderInfoData {
 public:
  /// Reads `json`; a member absent or of another type leaves its field at its default. Without
  /// a "certificate" object only `responseID`, `credentialID`, `iccid` and `image` are set.
  explicit OrderInfoData(const JSON& json);

  /// The requester entries of `requester` ("createdAt"): the known names into `_computer` to
  /// `_device` ("OS" over "OPERATING SYSTEM", "MAC ADDRESS" over "MAC", "IP" over "IP ADDRESS"),
  /// the other text entries into `newArrKey` and `newArrVal`.
  void applyRequesterInfo(const JSON& requester);

  /// The entries of `requester` other than the eleven known names, sorted by name in code-point
  /// order, text values only: (names, values).
  static std::pair<std::vector<std::string>, std::vector<std::string>> otherInfoEntries(const JSON& requester);
  /// `amount` grouped by three with ".", "," before at most two fraction digits
  /// ("1.000.000,5"); nothing when it cannot be written.
  static std::optional<std::string> formatAmount(double amount);
  /// The symbol of the currency `code` ("₫" for "VND"); nothing when none is known.
  static std::optional<std::string> currencySymbol(const std::string& code);

  std::string responseID;
  /// "credentialID" as a text, or an integer in decimal.
  std::string credentialID;
  std::string iccid;
  /// The PKI SIM credential icon when "iccid" is a text (even empty), else the service's.
  std::shared_ptr<UIImage> image;
  /// The subject's common name, and the ten subject and issuer rows (values and labels).
  std::string sub_dn;
  std::vector<std::string> arraySub;
  std::vector<std::string> arrayIss;
  std::vector<std::string> titleSub;
  std::vector<std::string> titleIss;
  std::string infoType;
  std::string profileName;
  std::string profileDes;
  std::string currencyCode;
  std::string orderStatus;
  std::string orderStatusDes;
  std::string orderTypeDesc;
  std::string orderType;
  /// "paidAt" as local "dd/MM/yyyy HH:mm:ss"; empty when unreadable.
  std::string paidAT;
  std::string _computer;
  std::string _os;
  std::string _mac;
  std::string _ip;
  std::string _app;
  std::string _browser;
  std::string _rp;
  std::string _device;
  std::optional<JSON> newDictionary;
  std::vector<std::string> newArrKey;
  std::vector<std::string> newArrVal;
  /// The signing profile's "counter" in decimal; the unlimited label when negative.
  std::string numSignature;
  std::string profileSignature;
  /// The currency symbol, a blank and the formatted "amount".
  std::string amount;
  /// "expiredAt" as local "dd/MM/yyyy HH:mm:ss"; empty when unreadable.
  std::string expiredAt;
};
