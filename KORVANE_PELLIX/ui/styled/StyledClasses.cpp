#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/BadgeLabels.h"
#include "KORVANE_PELLIX/ui/styled/BorderedViews.h"
#include "KORVANE_PELLIX/ui/styled/Checkmark.h"
#include "KORVANE_PELLIX/ui/styled/CircularProgressView.h"
#include "KORVANE_PELLIX/ui/styled/CustomProgressBar.h"
#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"
#include "KORVANE_PELLIX/ui/styled/ICCIDLabels.h"
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "KORVANE_PELLIX/ui/styled/NewLangCell.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/ProgressBarHandle.h"
#include "KORVANE_PELLIX/ui/styled/SeparatorLines.h"
#include "platform/uikit/UIClassRegistry.h"

namespace {

void registerGradientView(UIClassRegistry& registry) {
  registry.registerClass<GradientView, UIView>()
      .property("startColor", &GradientView::setStartColor)
      .property("endColor", &GradientView::setEndColor)
      .property("startLocation", &GradientView::setStartLocation)
      .property("endLocation", &GradientView::setEndLocation)
      .property("horizontalMode", &GradientView::setHorizontalMode)
      .property("diagonalMode", &GradientView::setDiagonalMode);
}

void registerPaddedLabels(UIClassRegistry& r) {
  r.registerClass<UILabelPadding, UILabel>();
  r.registerClass<UILabel_InPlace_Button, UILabel>();
  r.registerClass<UILabelPadding_Setting, UILabel>();
  r.registerClass<UILabelPadding_Not_Trans, UILabel>();
  r.registerClass<UILabelPadding_Center, UILabel>();
  r.registerClass<UILabelPadding_Center_NoBold, UILabel>().property<UILabelPadding_Center_NoBold, bool>(
      "isBold", [](UILabelPadding_Center_NoBold& label, bool bold) { label.isBold = bold; });
  r.registerClass<UsernameLabel, UILabel>();
  r.registerClass<UILabelPadding_Center_Result, UILabel>();
  r.registerClass<UILabel_message_otp, UILabel>();
  r.registerClass<UILabelCell, UILabel>();
  r.registerClass<UILabel_title_form, UILabel>();
  r.registerClass<UILabel_Result, UILabel>();
  r.registerClass<UILabel_Errors, UILabel>();
  r.registerClass<UILabel_Pin_Result, UILabel>();
  r.registerClass<UILabel_Button_Home, UILabel>();
  r.registerClass<UILabel_email_alignmentRight, UILabel>();
  r.registerClass<UILabel_left_padding_right_on_stackView, UILabel>();
  r.registerClass<UILabel_right_padding_left_on_stackView, UILabel>();
  r.registerClass<UILabelPadding_Left, UILabel>();
  r.registerClass<UILabelPadding_Left_2, UILabel>();
  r.registerClass<UILabel_padding_push_vc, UILabel>();
  r.registerClass<inbox_left_label, UILabel>();
  r.registerClass<orderlist_left_label, UILabel>();
  r.registerClass<inbox_right_label, UILabel>();
  r.registerClass<orderlist_right_label, UILabel>();
  r.registerClass<UILabel_support_info_top, UILabel>();
  r.registerClass<UILabel_support_info_bot, UILabel>();
  r.registerClass<InsetLabel, UILabel>();
  r.registerClass<numberTransactionPadding, UILabel>();
  r.registerClass<ToastMessage, UILabel>();
  r.registerClass<UILabelPadding_Main, UILabel>();
  r.registerClass<UILabelBottomLineTitleMain, UILabel>();
  r.registerClass<UILabelPadding_inVertical_top, UILabel>();
  r.registerClass<UILabelPadding_inVertical_bot, UILabel>();
  r.registerClass<UILabel_table_list_left, UILabel>();
  r.registerClass<UILabel_table_list_right, UILabel>();
  r.registerClass<LeftCellLabel, UILabel>();
  r.registerClass<RightCellLabel, UILabel>();
  r.registerClass<MessageCustomLabel, UILabel>();
  r.registerClass<label_checked, UILabel>();
  r.registerClass<UILabel_Cancel, UILabel>();
  r.registerClass<NumberTransactionLabel, UILabel>();
  r.registerClass<number_transaction_label, UILabel>();
  r.registerClass<LabelFirstBaseLine_Left, UILabel>();
  r.registerClass<LabelFirstBaseLine_Right, UILabel>();
  r.registerClass<LabelCertInfoInButton, UILabel>();
  r.registerClass<horizontalLine, UILabel>();
}

}  // namespace

void registerStyledClasses() {
  auto& r = UIClassRegistry::shared();
  registerGradientView(r);
  r.registerClass<CustomUIView, UIView>();
  r.registerClass<InboxView, UIView>();
  r.registerClass<SupportView, UIView>();
  r.registerClass<Shadow_UIView, UIView>();
  r.registerClass<BottomUIView, UIView>();
  r.registerClass<UIViewSafeArea, UIView>();
  r.registerClass<CustomUIScrollView, UIScrollView>();
  r.registerClass<PlaceView, UIView>();
  r.registerClass<UICustomTextView, UITextView>();
  registerPaddedLabels(r);
  r.registerClass<TransactionLogoImage, UIImageView>();
  r.registerClass<TransactionCenterLogoImage, UIImageView>();
  r.registerClass<UILogoImage, UIImageView>();
  r.registerClass<UILogoImage2, UIImageView>();
  r.registerClass<UILogoImage_center_home, UIImageView>();
  r.registerClass<UILogoImage_List, UIImageView>();
  r.registerClass<RightChevron, UIImageView>();
  r.registerClass<UIImageViewBottomView, UIImageView>();
  r.registerClass<UIImageView_Certificate, UIImageView>();
  r.registerClass<UIImageView_Reload, UIImageView>();
  r.registerClass<UIImageView_Result, UIImageView>();
  r.registerClass<BiometricsUIImageView, UIImageView>();
  r.registerClass<BorderUIView, UIView>();
  r.registerClass<LineView, UIView>();
  r.registerClass<CustomTableView, UITableView>();
  r.registerClass<NewLangCell, UITableViewCell>()
      .outlet("imgFlag", &NewLangCell::imgFlag)
      .outlet("label", &NewLangCell::label)
      .outlet("imgCheck", &NewLangCell::imgCheck);
  r.registerClass<GradientBlurView, UIView>();
  r.registerClass<CircularProgressView, UIView>();
  r.registerClass<ProgressBarHandle, UIProgressView>();
  r.registerClass<bottomLine, UIView>();
  r.registerClass<ShadowUIView_Table, UIView>();
  // The scrolling-label presets.
  r.registerClass<UILabel_Animated_Insetting, MarqueeLabel>();
  r.registerClass<UILabel_Animated_Table_Row, MarqueeLabel>();
  r.registerClass<UILabel_Animated_SubjectDN, MarqueeLabel>();
  r.registerClass<UILabel_Animated_User_Home_View, MarqueeLabel>();
  r.registerClass<UILabel_Animated_Nav_Bar, MarqueeLabel>();
  r.registerClass<UILabelSubDNOrderList, MarqueeLabel>();
  r.registerClass<UILabelTypeDesOrderList, MarqueeLabel>();
  r.registerClass<UILabelCenterInbox, MarqueeLabel>();
  r.registerClass<UILabel_Animated_Button_Switch, MarqueeLabel>();
  r.registerClass<UILabel_Animated_DropDownButton, MarqueeLabel>();
  r.registerClass<UILabel_Dropdown_NoneBold_Button, MarqueeLabel>();
  r.registerClass<PlaceLabelAnimate, MarqueeLabel>();
  r.registerClass<UILabel_ICCID, UILabel>();
  r.registerClass<UILabel_ICCID_Result, MarqueeLabel>();
  // The loading and result animations placed from interface files.
  r.registerClass<Checkmark, UIView>();
  r.registerClass<CustomProgressBar, UIProgressView>();
}
