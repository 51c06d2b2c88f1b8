#pragma once

#include "KORVANE_PELLIX/ui/styled/MandatoryType.h"
#include "KORVANE_PELLIX/ui/styled/OptionalType.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>
#include <optional>
#include <string>

class LabelCertInfoInButton;
class UIActivityIndicatorView;
class UIButtonContinue_Setting;
class UILabelPadding;
class UILabelPadding_Left;
class UILabelPadding_Right;
class UILabel_Animated_SubjectDN;
class UITextView;
class horizontalLine;

// The cells of the detail and list screens. Each is laid out by the interface file of its name
// (resources/Interfaces), registered under the reuse identifier its screen names; the classes add
// the colours, fonts and images fixed in code. Outlets are weak and connected by the file; a
// cell whose file left one out skips what it would style, it never stops.

/// A credential row: certificate icon, scrolling subject name, and the type icon, which shows
/// the key's holder once `isEsignCert` is assigned. Reuse identifier "SubjectDNCell".
class SubjectDNCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;
  void layoutSubviews() override;

  bool isEsignCert() const { return isEsignCert_; }
  /// Runs `updateCertificateIcon` after every assignment.
  void setEsignCert(bool esign);
  /// The remote-signing icon for a credential the service holds the key of, the SIM icon else.
  void updateCertificateIcon();

  std::weak_ptr<UIImageView> img_left;
  std::weak_ptr<UILabel_Animated_SubjectDN> label_subject;
  std::weak_ptr<UIImageView> img_right;

 private:
  bool isEsignCert_ = true;
};

/// A row holding one settings-row button. Reuse identifier "ButtonInfoCell".
class ButtonInfoCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  std::weak_ptr<UIButtonContinue_Setting> btn_continue_manage;
  std::weak_ptr<horizontalLine> separatorLine;
};

/// A tappable row leading to more details; drawn in the disabled colour while the cell takes no
/// touches. Reuse identifier "ButtonCertInfo".
class ButtonCertInfo : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;
  void layoutSubviews() override;

  std::weak_ptr<LabelCertInfoInButton> label;
  std::weak_ptr<UIImageView> forwardImage;
  std::weak_ptr<horizontalLine> separator;
};

/// A key and value row of the upgrade details. Reuse identifier "InfoCertACCell".
class InfoCertACCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  std::weak_ptr<UILabelPadding> label_left;
  std::weak_ptr<UILabelPadding_Right> label_right;
};

/// A two-column row: the title left, the value right, an optional chevron. Its separator gets
/// its colour again whenever the cell is handed out anew. Reuse identifier "LabelDualCell2".
class LabelDualCell2 : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;
  void prepareForReuse() override;
  void layoutSubviews() override;

  /// The height a row of `width` needs for `title` and `value` as shown. Text views do not size
  /// themselves, so both texts are measured at their columns' widths as the interface file lays
  /// them out: the title in 40 % of the row, the value from there to the 30-point chevron, each
  /// inside 8 points above and below.
  static CGFloat rowHeight(const std::string& title, const std::string& value, CGFloat width);

  std::weak_ptr<UITextView> leftLabel;
  std::weak_ptr<UITextView> rightLabel;
  std::weak_ptr<UIImageView> forward;
  std::weak_ptr<UIView> separator;
  std::weak_ptr<UIView> forwardView;
  /// Tags of the registration field a row shows; the cell does not read them.
  std::optional<MandatoryType> mandatoryType;
  std::optional<OptionalType> optionalType;
};

/// A key and value row that no screen registers; it keeps its file for the screens to come.
class LabelInfoCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;

  std::weak_ptr<UILabelPadding> label_left;
  std::weak_ptr<UILabelPadding_Left> label_right;
  std::weak_ptr<UIView> separator;
};

/// A row of a catalogue list (the gender list): the texts say which catalogue row it stands for.
/// Reuse identifier "SingleLabelCell".
class SingleLabelCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;

  std::string id;
  std::string name;
  std::string type;
  std::string district_id;
  std::string province_id;
  std::weak_ptr<UILabel> label;
};

/// The loading row at the end of the history list: a white spinner on a clear ground. Its file is
/// "LoadingCell", its reuse identifier "loadingcellid".
class LoadingCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;

  std::weak_ptr<UIActivityIndicatorView> activityIndicator;
};
