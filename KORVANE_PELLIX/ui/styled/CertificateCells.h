#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>
#include <optional>
#include <string>

class UIButtonContinue_Setting;
class UILabel;
class UILabelPadding;
class UITextView;
class separator_full_witdh;

// The cells of the registration confirmation, citizen detail, certificate list and final
// registration screens, each laid out by the interface file of its name, and two controls that
// show the certificate image. Outlets are weak and connected by the files; a missing one is
// skipped, never a crash.

/// A header and value row with an optional forward arrow. Handed out anew, its `forwardView` is
/// hidden: a screen shows it again for the rows that lead on.
class Confirm1TableViewCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;
  void prepareForReuse() override;
  /// The height a row `width` wide needs for `header` over `info` once either wraps; nothing while
  /// each fits on one line, so the row keeps what its constraints give. The text views here do not
  /// size themselves, so a second line would be cut.
  static std::optional<CGFloat> wrappedHeight(const std::string& header, const std::string& info, CGFloat width);

  std::weak_ptr<UIView> forwardView;
  std::weak_ptr<UITextView> lblheader;
  std::weak_ptr<UITextView> lblInfo;
  std::weak_ptr<UIView> separator;
  std::weak_ptr<UIButton> fowardImg;
};

class CertStatusCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;

  std::weak_ptr<UILabelPadding> lbl_status;
};

/// The portrait row: the image is 200 points high whatever its own size.
class PortrailCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;

  std::weak_ptr<UIImageView> portrailImage;
};

class TableViewCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;

  std::weak_ptr<separator_full_witdh> separator;
  std::weak_ptr<UILabel> lblheader;
  std::weak_ptr<UILabel> lblInfo;
};

class ConfirmtermTableViewCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;

  std::weak_ptr<UILabel> lblTerm;
};

class MoredetailCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;

  std::weak_ptr<UIButtonContinue_Setting> btn_continue;
};

class UpgradeCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;

  std::weak_ptr<UIButtonContinue_Setting> btn_upgrade;
};

/// A button filled by the certificate image in the enable colour. The button's own title and
/// image placement does not run.
class btn_open_cert_info : public UIButton {
 public:
  using UIButton::UIButton;
  void layoutSubviews() override;

  std::shared_ptr<UIImageView> fullSizeImage = UIView::make<UIImageView>();

 private:
  bool installed_ = false;
};

/// The certificate image in the enable colour.
class open_cert_detail : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;
};
