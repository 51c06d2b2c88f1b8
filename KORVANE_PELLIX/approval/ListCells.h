#pragma once

#include "platform/foundation/JSON.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>
#include <optional>
#include <string>

class NSLayoutConstraint;
class UIImageView;
class UILabel;
class UILabel_Animated_Table_Row;

/// A credential of the credential list ("CertListCell"): the certificate icon, the subject name,
/// the icon of its authorisation mode and the icon of its state. The list sets the name, the
/// mode, the status and `kakStatus`, then lays the row out.
class CertListCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;
  /// "IMPLICIT/BIP-CATTP" shows "certficate_sim", "IMPLICIT/DORV" "cert_rssp_blue", any other
  /// mode no mode icon and leaves the state icon as it was. For the two known modes a "valid"
  /// credential whose `kakStatus` is the Boolean false shows "refresh" with the mode icon
  /// hidden; any other shows the chevron with the mode icon, and a SIM credential without a
  /// Boolean flag also shows its state icon.
  void layoutSubviews() override;
  /// The next credential starts from nothing: no texts, no icons, the flag false.
  void prepareForReuse() override;

  std::weak_ptr<UIImageView> img_cert;
  std::weak_ptr<UILabel_Animated_Table_Row> lbl_dn;
  std::weak_ptr<UIImageView> img_authmode;
  std::weak_ptr<UIImageView> img_status;
  std::weak_ptr<UIView> separatorLine;

  std::string certStatus;
  std::string authMode;
  /// The credential's key-authorisation flag as it came; only a Boolean counts.
  std::optional<JSON> kakStatus;
};

/// A PKI SIM of the SIM list ("SimListCell"): the ICCID, held at its measured width in
/// "Roboto-Medium" 14 plus 20 points, and the phone number, in the enable colour.
class SimListCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;

  std::weak_ptr<UILabel> lbl_iccid;
  std::weak_ptr<UILabel> lable_phone_number;
  std::weak_ptr<UIImageView> rightImage;
  std::weak_ptr<UIImageView> icon_sim;
  std::weak_ptr<UIView> separator;

 private:
  std::shared_ptr<NSLayoutConstraint> iccidWidth_;
};
