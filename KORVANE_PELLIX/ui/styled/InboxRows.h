#pragma once

#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"

#include <cstdint>
#include <memory>
#include <string>

class UILabel;
class UIStackView;
class inbox_right_label;

// The rows of the inbox and of the request history. Their layout comes from the interface files
// of their names; the classes fix fonts and colours and size the parts that follow the texts.

/// The logo of an inbox row: `imageInput`, else the middle logo, as high as the view is and as
/// wide as the image's aspect makes it (one width and one height constraint, updated).
class InboxImage : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;

  std::shared_ptr<UIImage> imageInput;

 private:
  SizeConstraints size_;
};

/// A pending request of the inbox. The right-hand column is as wide as the wider of the type and
/// expiry-date texts (each measured in "Roboto-Medium" 12, with its label's insets), by one width
/// constraint updated at each pass, so a reused row follows its new texts. A row whose type or
/// date text is unset keeps the width it has. Reuse identifier "InboxCell".
class InboxCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;

  std::weak_ptr<InboxImage> image_logo;
  std::weak_ptr<inbox_right_label> lbl_type;
  std::weak_ptr<inbox_right_label> lbl_expired_date;
  std::weak_ptr<inbox_right_label> lbl_expired_time;
  std::weak_ptr<UILabel> lbl_trans;
  std::weak_ptr<UILabel> lbl_scaIden;
  std::weak_ptr<UILabel> lbl_messageCaption;
  std::weak_ptr<UILabel> lbl_messageNotifi;
  std::weak_ptr<UIView> right_view;

 private:
  std::shared_ptr<NSLayoutConstraint> rightWidth_;
};

/// An entry of the owner's request history: one line of every text but the response message,
/// which takes two. The data fields are the history screen's; the row does not show them. Reuse
/// identifier "tableviewitemcellid".
class TableViewItemCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;
  void layoutSubviews() override;
  void applyStyle();

  std::weak_ptr<UILabel> relyingParty;
  std::weak_ptr<UILabel> actionDesc;
  std::weak_ptr<UILabel> createDt;
  std::weak_ptr<UILabel> requestIP;
  std::weak_ptr<UILabel> message;
  std::weak_ptr<UIStackView> leftStack;
  std::weak_ptr<UIStackView> rightStack;

  std::string requestData;
  std::string responseData;
  int64_t responseCode = 0;
  std::string action;
  std::string responseMessage;
};

/// A scroll view in the brand colour.
class Custom_ScrollView : public UIScrollView {
 public:
  using UIScrollView::UIScrollView;
  void layoutSubviews() override;
};
