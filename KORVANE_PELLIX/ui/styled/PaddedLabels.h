#pragma once

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabel.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

#include <memory>
#include <optional>
#include <string>

// The padded labels of the application's look. Each is a label of its own name (interface files
// name them) whose insets and looks are fixed in code; PaddedLabels.cpp holds the table of what
// each applies at set-up, from an interface file and at every layout pass. What the layout pass
// sets, a host cannot change for good: it is set again at the next pass.

/// Shares `enableColor` with `UILabel_InPlace_Button`; the label itself never reads it.
class UILabelPadding : public PaddedLabel {
 public:
  explicit UILabelPadding(UIFactoryKey key);
  UIColor enableColor;
};

class UILabel_InPlace_Button : public PaddedLabel {
 public:
  explicit UILabel_InPlace_Button(UIFactoryKey key);
  UIColor enableColor;
};

/// The two centred labels whose font and text colour a host may choose: `fontStyle` is the font
/// every layout pass applies (the class's own when absent), and the colour given to
/// `setSetTextColor` lasts, since their layout pass never touches the text colour.
class CenteredPaddedLabel : public PaddedLabel {
 public:
  using PaddedLabel::PaddedLabel;
  std::optional<UIFont> fontStyle;
  /// The `setTextColor` property (initially `enableTextColor`); assigning it also sets the text
  /// colour, at once.
  const UIColor& setTextColor() const { return setTextColor_; }
  void setSetTextColor(const UIColor& color);
  using UILabel::setTextColor;

 private:
  UIColor setTextColor_ = enableTextColor();
};

class UILabelPadding_Center : public CenteredPaddedLabel {
 public:
  explicit UILabelPadding_Center(UIFactoryKey key);
};

class UILabelPadding_Center_NoBold : public CenteredPaddedLabel {
 public:
  explicit UILabelPadding_Center_NoBold(UIFactoryKey key);
  bool isBold = false;  // kept for interface files; the label does not read it
};

/// Its layout pass ends with the row settings, which a subclass may change.
class inbox_right_label : public PaddedLabel {
 public:
  explicit inbox_right_label(UIFactoryKey key);

 protected:
  void applyLayoutLook() override;
  /// After the alignment and text colour: content-size fonts, one line, clipped, no text shadow.
  virtual void applyRowSettings();
};

class UILabelPadding_Setting : public PaddedLabel {
 public:
  explicit UILabelPadding_Setting(UIFactoryKey key);
};

class UILabelPadding_Not_Trans : public PaddedLabel {
 public:
  explicit UILabelPadding_Not_Trans(UIFactoryKey key);
};

class UsernameLabel : public PaddedLabel {
 public:
  explicit UsernameLabel(UIFactoryKey key);
};

class UILabelPadding_Center_Result : public PaddedLabel {
 public:
  explicit UILabelPadding_Center_Result(UIFactoryKey key);
};

class UILabel_message_otp : public PaddedLabel {
 public:
  explicit UILabel_message_otp(UIFactoryKey key);
};

class UILabelCell : public PaddedLabel {
 public:
  explicit UILabelCell(UIFactoryKey key);
};

class UILabel_title_form : public PaddedLabel {
 public:
  explicit UILabel_title_form(UIFactoryKey key);
};

class UILabel_Result : public PaddedLabel {
 public:
  explicit UILabel_Result(UIFactoryKey key);
};

class UILabel_Errors : public PaddedLabel {
 public:
  explicit UILabel_Errors(UIFactoryKey key);
};

class UILabel_Pin_Result : public PaddedLabel {
 public:
  explicit UILabel_Pin_Result(UIFactoryKey key);
};

class UILabel_Button_Home : public PaddedLabel {
 public:
  explicit UILabel_Button_Home(UIFactoryKey key);
};

class UILabel_email_alignmentRight : public PaddedLabel {
 public:
  explicit UILabel_email_alignmentRight(UIFactoryKey key);
};

class UILabel_left_padding_right_on_stackView : public PaddedLabel {
 public:
  explicit UILabel_left_padding_right_on_stackView(UIFactoryKey key);
};

class UILabel_right_padding_left_on_stackView : public PaddedLabel {
 public:
  explicit UILabel_right_padding_left_on_stackView(UIFactoryKey key);
};

class UILabelPadding_Left : public PaddedLabel {
 public:
  explicit UILabelPadding_Left(UIFactoryKey key);
};

class UILabelPadding_Left_2 : public PaddedLabel {
 public:
  explicit UILabelPadding_Left_2(UIFactoryKey key);
};

class UILabel_padding_push_vc : public PaddedLabel {
 public:
  explicit UILabel_padding_push_vc(UIFactoryKey key);
};

class inbox_left_label : public PaddedLabel {
 public:
  explicit inbox_left_label(UIFactoryKey key);
};

class orderlist_left_label : public PaddedLabel {
 public:
  explicit orderlist_left_label(UIFactoryKey key);
};

class orderlist_right_label : public PaddedLabel {
 public:
  explicit orderlist_right_label(UIFactoryKey key);
};

class UILabel_support_info_top : public PaddedLabel {
 public:
  explicit UILabel_support_info_top(UIFactoryKey key);
};

class UILabel_support_info_bot : public PaddedLabel {
 public:
  explicit UILabel_support_info_bot(UIFactoryKey key);
};

class InsetLabel : public PaddedLabel {
 public:
  explicit InsetLabel(UIFactoryKey key);
};

class numberTransactionPadding : public PaddedLabel {
 public:
  explicit numberTransactionPadding(UIFactoryKey key);
};

class ToastMessage : public PaddedLabel {
 public:
  explicit ToastMessage(UIFactoryKey key);
};

// Title bands, field rows, cell texts and links.

class UILabelPadding_Main : public PaddedLabel {
 public:
  explicit UILabelPadding_Main(UIFactoryKey key);
};

/// A table section's title band, `width` by `height`: a `UILabelPadding_Main` with `title` that
/// fills it and keeps the band's width.
std::shared_ptr<UIView> sectionTitleBand(const std::string& title, CGFloat width, CGFloat height);

class UILabelBottomLineTitleMain : public PaddedLabel {
 public:
  explicit UILabelBottomLineTitleMain(UIFactoryKey key);
};

class UILabelPadding_inVertical_top : public PaddedLabel {
 public:
  explicit UILabelPadding_inVertical_top(UIFactoryKey key);
};

class UILabelPadding_inVertical_bot : public PaddedLabel {
 public:
  explicit UILabelPadding_inVertical_bot(UIFactoryKey key);
};

class UILabel_table_list_left : public PaddedLabel {
 public:
  explicit UILabel_table_list_left(UIFactoryKey key);
};

class UILabel_table_list_right : public PaddedLabel {
 public:
  explicit UILabel_table_list_right(UIFactoryKey key);
};

class LeftCellLabel : public PaddedLabel {
 public:
  explicit LeftCellLabel(UIFactoryKey key);
};

class RightCellLabel : public PaddedLabel {
 public:
  explicit RightCellLabel(UIFactoryKey key);
};

class MessageCustomLabel : public PaddedLabel {
 public:
  explicit MessageCustomLabel(UIFactoryKey key);
};

class label_checked : public PaddedLabel {
 public:
  explicit label_checked(UIFactoryKey key);
};

class UILabel_Cancel : public PaddedLabel {
 public:
  explicit UILabel_Cancel(UIFactoryKey key);
};
