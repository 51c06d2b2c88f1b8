#pragma once

#include "KORVANE_PELLIX/ui/widgets/WunDrawSignatureView.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>

class ButtonClear;
class UILabelPadding_Center;
class UIResponder;

/// Told by the signature row when the owner starts a stroke and when it ends, once per stroke.
class SignatureCellDelegate {
 public:
  virtual ~SignatureCellDelegate() = default;
  virtual void didStart(WunDrawSignatureView& pad) = 0;
  virtual void didFinish(WunDrawSignatureView& pad) = 0;
};

/// The row the owner signs in, from the interface file "SignatureCell" (reuse identifier
/// "SignatureCell"): nothing drawn shows the hint and hides the clear button, something drawn the
/// other way round. The screen showing it sets the texts, adds its own clear action and becomes
/// `delegate`, so that it can stop its table scrolling while a stroke runs and take the image after.
class SignatureCell : public UITableViewCell, public WunSignatureDelegate {
 public:
  using UITableViewCell::UITableViewCell;
  /// A transparent pad with this cell as its delegate, the date's bottom and the role's top inset
  /// of 2, and `clear` on the clear button.
  void awakeFromNib() override;

  /// Held weakly: the screen owns the table that owns this row.
  std::weak_ptr<SignatureCellDelegate> delegate;
  std::weak_ptr<WunDrawSignatureView> signaturePad;
  std::weak_ptr<ButtonClear> btn_clear;
  std::weak_ptr<UILabelPadding_Center> lbl_notifi;
  std::weak_ptr<UILabelPadding_Center> lbl_Date;
  std::weak_ptr<UILabelPadding_Center> lbl_Owner;
  std::weak_ptr<UILabelPadding_Center> lbl_fullName;

  void didStart(WunDrawSignatureView& pad) override;
  void didFinish(WunDrawSignatureView& pad) override;
  /// Empties the pad and shows the hint again; the delegate is not told (the screen reacts through
  /// its own action on the same button).
  void clearWithSender(UIResponder& sender);
};
