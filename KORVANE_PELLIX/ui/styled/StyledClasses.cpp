/*
 * Enters view classes in the shared UIClassRegistry so that interface files can place them and
 * reach into them. Each registration pairs a concrete class with its base and may chain string
 * keys onto the result: a property runs a setter or stores a value, an action names a handler, an
 * outlet names a member to connect. registerStyledClasses is the entry point; it fetches the
 * registry once and passes the same reference to the helpers for gradients, labels, buttons and
 * cells. Nothing is stored here, so what is registered lives in the registry alone.
 */
#include "KORVANE_PELLIX/core/ApplicationClasses.h"

#include "KORVANE_PELLIX/ui/infrastructure/UILabelPadding_Right.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/BadgeLabels.h"
#include "KORVANE_PELLIX/ui/styled/BorderedViews.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "KORVANE_PELLIX/ui/styled/Checkmark.h"
#include "KORVANE_PELLIX/ui/styled/CircularProgressView.h"
#include "KORVANE_PELLIX/ui/styled/CustomProgressBar.h"
#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "KORVANE_PELLIX/ui/styled/DoneButton.h"
#include "KORVANE_PELLIX/ui/styled/ICCIDLabels.h"
#include "KORVANE_PELLIX/ui/styled/InboxRows.h"
#include "KORVANE_PELLIX/ui/styled/LanguageRows.h"
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "KORVANE_PELLIX/ui/styled/OrderRows.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/PendingCountButton.h"
#include "KORVANE_PELLIX/ui/styled/ProgressBarHandle.h"
#include "KORVANE_PELLIX/ui/styled/SeparatorLines.h"
#include "KORVANE_PELLIX/ui/styled/SettingButtons.h"
#include "KORVANE_PELLIX/ui/styled/StackViews.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "KORVANE_PELLIX/ui/styled/ToolBar.h"
#include "KORVANE_PELLIX/ui/styled/VerificationCodeButtons.h"
#include "KORVANE_PELLIX/ui/styled/separator_full_witdh.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

namespace {

// All six keys go through setters instead of writing fields, so each assignment runs
// GradientView's own code. The keys are plain strings: the compiler checks that `setStartColor`
// exists but not that "startColor" matches what an interface file says. Renaming a setter is
// therefore harmless, while changing a key breaks the files that use it.
void registerGradientView(UIClassRegistry& registry) {
  registry.registerClass<GradientView, UIView>()
      .property("startColor", &GradientView::setStartColor)
      .property("endColor", &GradientView::setEndColor)
      .property("startLocation", &GradientView::setStartLocation)
      .property("endLocation", &GradientView::setEndLocation)
      .property("horizontalMode", &GradientView::setHorizontalMode)
      .property("diagonalMode", &GradientView::setDiagonalMode);
}

// An interface file can place these labels by class, but only UILabelPadding_Center_NoBold adds a
// key of its own. The second template argument is the base given to the registry, UILabel for the
// whole group, so a label that scrolls as a MarqueeLabel does not belong here but with the presets
// in registerStyledClasses.
void registerPaddedLabels(UIClassRegistry& r) {
  r.registerClass<UILabelPadding, UILabel>();
  r.registerClass<UILabel_InPlace_Button, UILabel>();
  r.registerClass<UILabelPadding_Setting, UILabel>();
  r.registerClass<UILabelPadding_Not_Trans, UILabel>();
  r.registerClass<UILabelPadding_Center, UILabel>();
  // The `flag` helper is declared further down and is not visible at this point, so the line
  // spells out the same kind of assignment. The lambda only stores `isBold`; it does not restyle
  // the label itself.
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
  // This type and `number_transaction_label` on the next line differ only in case and underscores,
  // yet they are separate classes. An interface file has to use the exact spelling to get the
  // intended one.
  r.registerClass<NumberTransactionLabel, UILabel>();
  r.registerClass<number_transaction_label, UILabel>();
  r.registerClass<LabelFirstBaseLine_Left, UILabel>();
  r.registerClass<LabelFirstBaseLine_Right, UILabel>();
  r.registerClass<LabelCertInfoInButton, UILabel>();
  // Registered with UILabel as its base despite the name, so it is placed as a label and not as a
  // plain view.
  r.registerClass<horizontalLine, UILabel>();
}

/// A Boolean an interface file may set on `T` (through `member`).
template <class T>
void flag(UIClassInfo& info, const std::string& key, bool T::*member) {
  // The pointer to member is captured by value because the registry may run the lambda long after
  // this call has returned. The lambda stores the value and requests no layout, so a view shows
  // the change only when it next reads the field. SwitchRowView, for example, reads `isEnabled` in
  // its layout pass.
  info.property<T, bool>(key, [member](T& view, bool value) { view.*member = value; });
}

// Covers more than buttons: labels, plain views, image views, a text field, a scroll view and the
// stack-view presets are registered here too. Look here as well as in registerStyledClasses before
// adding a class, so that it is not entered twice.
void registerButtons(UIClassRegistry& r) {
  // The two handlers are exposed as actions, so an interface file can bind them to control events
  // by these names. The strings repeat the method names by convention only; nothing ties them
  // together at compile time.
  r.registerClass<button_checked, UIButton>()
      .action("handleTouchDown", &button_checked::handleTouchDown)
      .action("handleTouchUp", &button_checked::handleTouchUp);
  // The two keys work differently. `isChecked` calls setChecked, so the button's own code runs at
  // once, while `padding` just stores the integer and has no effect until the button reads it.
  r.registerClass<UIButton_Checked, UIButton>()
      .property("isChecked", &UIButton_Checked::setChecked)
      .property<UIButton_Checked, int>("padding", [](UIButton_Checked& row, int padding) { row.padding = padding; });
  r.registerClass<UIButton_Language_Checked, UIButton>().property("isChecked", &UIButton_Language_Checked::setChecked);
  r.registerClass<ButtonShowDropdown, UIButton>();
  r.registerClass<UIButtonOpenDropdown, UIButton>();
  r.registerClass<InboxButton, UIButton>();
  r.registerClass<TouchToPin, UIButton>();
  // registerClass returns a reference to the class's entry, and it has to be kept as `auto&`. A
  // plain `auto` would add the key to a copy and leave the registry's entry without it.
  auto& segment = r.registerClass<buttonVerifyCode, UIButton>();
  segment.property<buttonVerifyCode, int>("buttonNum", [](buttonVerifyCode& b, int n) { b.buttonNum = n; });
  r.registerClass<buttonVerifyCode2, UIButton>();
  r.registerClass<buttonVerifyCode3, UIButton>();
  r.registerClass<CancelButton, UIButton>();
  r.registerClass<VerificationCodeView, UIView>();
  // registerClass returns the entry itself, so it can be handed straight to `flag` when there is a
  // single key to add. ButtonShowStatus below needs four, so its entry is kept in a named
  // reference first.
  flag(r.registerClass<DoneButton, UIButton>(), "isBackButton", &DoneButton::isBackButton);
  auto& status = r.registerClass<ButtonShowStatus, UIButton>();
  flag(status, "isBorderButton", &ButtonShowStatus::isBorderButton);
  flag(status, "isContinue", &ButtonShowStatus::isContinue);
  flag(status, "isNoneRightImg", &ButtonShowStatus::isNoneRightImg);
  flag(status, "isNoneLeftImg", &ButtonShowStatus::isNoneLeftImg);
  // A label registered among the buttons; its base is UILabel, so it takes no part in the control
  // events a UIButton sends.
  r.registerClass<UILabel_Button_Status, UILabel>();
  r.registerClass<VexaMRZButton, UIButton>();
  r.registerClass<PlaceButton, UIButton>();
  r.registerClass<UIButtonContinue_Setting, UIButton>()
      .action("handleTouchDown", &UIButtonContinue_Setting::handleTouchDown)
      .action("handleTouchUp", &UIButtonContinue_Setting::handleTouchUp);
  // Not to be confused with UIButton_Switch below: this one is a real UIButton, while
  // UIButton_Switch is a plain view that handles its touches itself.
  r.registerClass<UIButton_Switch_Setting, UIButton>()
      .action("handleTouchDown", &UIButton_Switch_Setting::handleTouchDown)
      .action("handleTouchUp", &UIButton_Switch_Setting::handleTouchUp);
  r.registerClass<LangButton, UIButton>();
  // The base given is UIView, not the intermediate SwitchRowView. SwitchRowView has pure virtual
  // functions and cannot be created, so only its two concrete rows are registered. Both handlers
  // are inherited from it, and `&UIButton_Switch::handleTouchDown` is in fact a pointer to a
  // SwitchRowView member.
  auto& switchRow = r.registerClass<UIButton_Switch, UIView>()
                        .action("handleTouchDown", &UIButton_Switch::handleTouchDown)
                        .action("handleTouchUp", &UIButton_Switch::handleTouchUp);
  flag(switchRow, "isHighlightWhenTouch", &UIButton_Switch::isHighlightWhenTouch);
  // `isEnabled` is declared in SwitchRowView, so the stored lambda takes a SwitchRowView and the
  // explicit template argument says so. The flag above belongs to UIButton_Switch itself and lets
  // the type be deduced from the pointer.
  flag<SwitchRowView>(switchRow, "isEnabled", &SwitchRowView::isEnabled);
  // Nothing in SwitchControl calls these handlers, unlike the rows, whose touch overrides do. They
  // run only once they are bound to the button's events, so losing these two names would leave an
  // interface file with no way to make the button toggle.
  r.registerClass<SwitchControl, UIButton>()
      .action("handleTouchDown", &SwitchControl::handleTouchDown)
      .action("handleTouchUp", &SwitchControl::handleTouchUp);
  // The chained calls yield the entry that `flag` then extends. There is no `isHighlightWhenTouch`
  // key here because UISwitchControl has no such field: it keeps the base's highlightsOnTouch,
  // which returns true.
  flag<SwitchRowView>(r.registerClass<UISwitchControl, UIView>()
                          .action("handleTouchDown", &UISwitchControl::handleTouchDown)
                          .action("handleTouchUp", &UISwitchControl::handleTouchUp),
                      "isEnabled", &SwitchRowView::isEnabled);
  // The base is the app's own ContinueButton and not a platform class, so changes to
  // ContinueButton reach this class too.
  r.registerClass<button_with_transactionNum, ContinueButton>();
  r.registerClass<numTrans, UILabel>();
  // The flag starts as true, so a button whose interface file leaves the key out keeps its text on
  // the leading side. The value is read in layoutSubviews, which sets alignment and both margins
  // from it.
  flag(r.registerClass<ToolBarButton, UIButton>(), "isLeftBarButton", &ToolBarButton::isLeftBarButton);
  r.registerClass<CustomToolBar, UIView>();
  r.registerClass<UIViewRow, UIView>();
  r.registerClass<CurrencyTextField, UITextField>().action("textFieldDidChange",
                                                           &CurrencyTextField::textFieldDidChange);
  r.registerClass<btn_open_cert_info, UIButton>();
  // An image view, unlike the similarly named button above it, so it has no button events to bind.
  r.registerClass<open_cert_detail, UIImageView>();
  r.registerClass<Custom_ScrollView, UIScrollView>();
  r.registerClass<InboxImage, UIImageView>();
  // The stack-view presets.
  r.registerClass<CustomizeStackView, UIStackView>();
  r.registerClass<CustomizeStackViewHorizontal, UIStackView>();
  r.registerClass<CustomizeStackViewVertical, UIStackView>();
  r.registerClass<StackViewMain_PushNotification, UIStackView>();
  r.registerClass<StackViewMain_PushNotification_VC, UIStackView>();
  r.registerClass<StackCertInfo, UIStackView>();
  r.registerClass<StackCertInfo_Each, UIStackView>();
  r.registerClass<stack_horizontal_center, UIStackView>();
  r.registerClass<CustomizeStackViewCertDetail, UIStackView>();
}

// Every class here has UITableViewCell as its base. An outlet passes a pointer to a data member,
// which lets the registry fill that member with the connected subview. A cell's keys sit on its
// own entry, so names such as `separator` or `label_left` can recur from cell to cell without
// clashing.
void registerCells(UIClassRegistry& r) {
  // The three outlets are only connected, but `isEsignCert` goes through setEsignCert, so setting
  // it runs code in the cell.
  r.registerClass<SubjectDNCell, UITableViewCell>()
      .outlet("img_left", &SubjectDNCell::img_left)
      .outlet("label_subject", &SubjectDNCell::label_subject)
      .outlet("img_right", &SubjectDNCell::img_right)
      .property("isEsignCert", &SubjectDNCell::setEsignCert);
  r.registerClass<ButtonInfoCell, UITableViewCell>()
      .outlet("btn_continue_manage", &ButtonInfoCell::btn_continue_manage)
      .outlet("separatorLine", &ButtonInfoCell::separatorLine);
  r.registerClass<ButtonCertInfo, UITableViewCell>()
      .outlet("label", &ButtonCertInfo::label)
      .outlet("forwardImage", &ButtonCertInfo::forwardImage)
      .outlet("separator", &ButtonCertInfo::separator);
  r.registerClass<InfoCertACCell, UITableViewCell>()
      .outlet("label_left", &InfoCertACCell::label_left)
      .outlet("label_right", &InfoCertACCell::label_right);
  // `forward` and `forwardView` are two separate outlets. Connecting one does not fill the other.
  r.registerClass<LabelDualCell2, UITableViewCell>()
      .outlet("leftLabel", &LabelDualCell2::leftLabel)
      .outlet("rightLabel", &LabelDualCell2::rightLabel)
      .outlet("forward", &LabelDualCell2::forward)
      .outlet("separator", &LabelDualCell2::separator)
      .outlet("forwardView", &LabelDualCell2::forwardView);
  r.registerClass<LabelInfoCell, UITableViewCell>()
      .outlet("label_left", &LabelInfoCell::label_left)
      .outlet("label_right", &LabelInfoCell::label_right)
      .outlet("separator", &LabelInfoCell::separator);
  r.registerClass<SingleLabelCell, UITableViewCell>().outlet("label", &SingleLabelCell::label);
  r.registerClass<LoadingCell, UITableViewCell>().outlet("activityIndicator", &LoadingCell::activityIndicator);
  r.registerClass<InboxCell, UITableViewCell>()
      .outlet("image_logo", &InboxCell::image_logo)
      .outlet("lbl_type", &InboxCell::lbl_type)
      .outlet("lbl_expired_date", &InboxCell::lbl_expired_date)
      .outlet("lbl_expired_time", &InboxCell::lbl_expired_time)
      .outlet("lbl_trans", &InboxCell::lbl_trans)
      .outlet("lbl_scaIden", &InboxCell::lbl_scaIden)
      .outlet("lbl_messageCaption", &InboxCell::lbl_messageCaption)
      .outlet("lbl_messageNotifi", &InboxCell::lbl_messageNotifi)
      .outlet("right_view", &InboxCell::right_view);
  r.registerClass<TableViewItemCell, UITableViewCell>()
      .outlet("relyingParty", &TableViewItemCell::relyingParty)
      .outlet("actionDesc", &TableViewItemCell::actionDesc)
      .outlet("createDt", &TableViewItemCell::createDt)
      .outlet("requestIP", &TableViewItemCell::requestIP)
      .outlet("message", &TableViewItemCell::message)
      .outlet("leftStack", &TableViewItemCell::leftStack)
      .outlet("rightStack", &TableViewItemCell::rightStack);
  // The key `fowardImg` is spelled like the member, without the first "r", while `forwardView` has
  // it. Correcting the string alone would cut off interface files that connect it under this
  // spelling.
  r.registerClass<Confirm1TableViewCell, UITableViewCell>()
      .outlet("forwardView", &Confirm1TableViewCell::forwardView)
      .outlet("lblheader", &Confirm1TableViewCell::lblheader)
      .outlet("lblInfo", &Confirm1TableViewCell::lblInfo)
      .outlet("separator", &Confirm1TableViewCell::separator)
      .outlet("fowardImg", &Confirm1TableViewCell::fowardImg);
  r.registerClass<CertStatusCell, UITableViewCell>().outlet("lbl_status", &CertStatusCell::lbl_status);
  r.registerClass<PortrailCell, UITableViewCell>().outlet("portrailImage", &PortrailCell::portrailImage);
  r.registerClass<TableViewCell, UITableViewCell>()
      .outlet("separator", &TableViewCell::separator)
      .outlet("lblheader", &TableViewCell::lblheader)
      .outlet("lblInfo", &TableViewCell::lblInfo);
  r.registerClass<ConfirmtermTableViewCell, UITableViewCell>().outlet("lblTerm", &ConfirmtermTableViewCell::lblTerm);
  r.registerClass<MoredetailCell, UITableViewCell>().outlet("btn_continue", &MoredetailCell::btn_continue);
  r.registerClass<UpgradeCell, UITableViewCell>().outlet("btn_upgrade", &UpgradeCell::btn_upgrade);
  // Only this language cell has a checked state, set through setChecked. LangCell below offers
  // just a flag and a text outlet, and its text key is `lang` where this one uses `label`.
  r.registerClass<NewLangCell, UITableViewCell>()
      .outlet("imgFlag", &NewLangCell::imgFlag)
      .outlet("label", &NewLangCell::label)
      .outlet("imgCheck", &NewLangCell::imgCheck)
      .property("isChecked", &NewLangCell::setChecked);
  r.registerClass<LangCell, UITableViewCell>().outlet("imgFlag", &LangCell::imgFlag).outlet("lang", &LangCell::lang);
  r.registerClass<DualInfomationCell, UITableViewCell>()
      .outlet("leftLabel", &DualInfomationCell::leftLabel)
      .outlet("rightLabel", &DualInfomationCell::rightLabel)
      .outlet("separator", &DualInfomationCell::separator);
  r.registerClass<PhoneCodeCell, UITableViewCell>()
      .outlet("left_label", &PhoneCodeCell::left_label)
      .outlet("right_label", &PhoneCodeCell::right_label);
  r.registerClass<OrdersStatusCell, UITableViewCell>().outlet("status_label", &OrdersStatusCell::status_label);
}

}  // namespace

// Call this before loading an interface file that names one of these classes. A new styled class
// needs a line here or in a helper, with the base it really derives from, plus a key for each
// value, handler or subview the interface file should reach.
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
  r.registerClass<GradientBlurView, UIView>();
  r.registerClass<CircularProgressView, UIView>();
  // Derives from UIProgressView, unlike CircularProgressView above, which is a plain view and so
  // offers none of the platform's progress-bar interface.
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
  // The two ICCID labels have different bases: this one is a fixed UILabel, while the result
  // variant on the next line is a MarqueeLabel and can scroll.
  r.registerClass<UILabel_ICCID, UILabel>();
  r.registerClass<UILabel_ICCID_Result, MarqueeLabel>();
  // The loading and result animations placed from interface files.
  r.registerClass<Checkmark, UIView>();
  r.registerClass<CustomProgressBar, UIProgressView>();
  registerButtons(r);
  registerCells(r);
}
