/*
 * Puts the registered buttons, rows, small views and table cells on one screen and checks that
 * their layout comes to rest. Tables of names drive the tests, so a class is covered by adding its
 * entry. The first test builds everything by name, lets it settle, then forces more passes and
 * compares the constraint count and the error output. The second loads the views, without the
 * cells, from interface files and checks their class names.
 */
#include "KORVANE_PELLIX/ui/styled/DoneButton.h"
#include "platform/foundation/StandardStreams.h"
#include "platform/uikit/UIButton.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buttons, rows and small views of the application's look, by registered name, with the
// size a host gives them: what sizes itself on an axis gets nothing there.
enum class Sized { both, widthOnly, heightOnly, none };
// An entry that gives only a name gets both its width and its height from the host.
struct Entry {
  const char* name;
  Sized sized = Sized::both;
};
// Each name has to be registered, or the lookup comes back null and stops the test. The order also
// decides where a view lands in the grid.
const Entry kViews[] = {
    {"button_checked", Sized::widthOnly},
    {"UIButton_Checked"},
    {"UIButton_Language_Checked"},
    {"ButtonShowDropdown"},
    {"UIButtonOpenDropdown"},
    {"InboxButton"},
    {"TouchToPin", Sized::none},
    {"buttonVerifyCode"},
    {"buttonVerifyCode2"},
    {"buttonVerifyCode3"},
    {"CancelButton"},
    {"VerificationCodeView"},
    {"DoneButton", Sized::heightOnly},
    {"numTrans"},
    {"ButtonShowStatus", Sized::widthOnly},
    {"UILabel_Button_Status"},
    {"VexaMRZButton"},
    {"PlaceButton"},
    {"UIButtonContinue_Setting"},
    {"UIButton_Switch_Setting"},
    {"UIButton_Switch"},
    {"SwitchControl"},
    {"UISwitchControl"},
    {"button_with_transactionNum", Sized::widthOnly},
    {"LangButton"},
    {"ToolBarButton"},
    {"CustomToolBar"},
    {"UIViewRow"},
    {"CurrencyTextField"},
    {"btn_open_cert_info"},
    {"open_cert_detail"},
    {"InboxImage", Sized::none},
    {"Custom_ScrollView"},
    {"separator_full_witdh", Sized::widthOnly},
    {"CustomizeStackView"},
    {"CustomizeStackViewHorizontal"},
    {"CustomizeStackViewVertical"},
    {"StackViewMain_PushNotification"},
    {"StackViewMain_PushNotification_VC"},
    {"StackCertInfo"},
    {"StackCertInfo_Each"},
    {"stack_horizontal_center"},
    {"CustomizeStackViewCertDetail"},
};
// The cells, shown in tables of their own files.
const std::pair<const char*, const char*> kCells[] = {
    {"SubjectDNCell", "SubjectDNCell"},
    {"ButtonInfoCell", "ButtonInfoCell"},
    {"ButtonCertInfo", "ButtonCertInfo"},
    {"InfoCertACCell", "InfoCertACCell"},
    {"LabelDualCell2", "LabelDualCell2"},
    {"LabelInfoCell", "LabelInfoCell"},
    {"SingleLabelCell", "SingleLabelCell"},
    {"LoadingCell", "loadingcellid"},
    {"InboxCell", "InboxCell"},
    {"TableViewItemCell", "tableviewitemcellid"},
    {"Confirm1TableViewCell", "Confirm1TableViewCell"},
    {"CertStatusCell", "CertStatusCell"},
    {"PortrailCell", "PortrailCell"},
    {"TableViewCell", "TableViewCell"},
    {"ConfirmtermTableViewCell", "ConfirmtermTableViewCell"},
    {"MoredetailCell", "MoredetailCell"},
    {"UpgradeCell", "UpgradeCell"},
    {"NewLangCell", "NewLangCell"},
    {"LangCell", "LangCell"},
    {"DualInfomationCell", "DualInfomationCell"},
    {"PhoneCodeCell", "PhoneCodeCell"},
    {"OrdersStatusCell", "OrdersStatusCell"},
};

// Adds size constraints only on the axes the view leaves open. One on an axis the view already
// sizes could conflict with its own and put an "Unable to simultaneously satisfy" message into the
// captured errors. With `none`, the frame's size is not turned into a constraint here.
void host(HostedHarness& host, const std::shared_ptr<UIView>& view, CGRect frame, Sized sized) {
  host.screen->host(view, frame, sized == Sized::both);
  if (sized == Sized::widthOnly)
    NSLayoutConstraint::activate({view->widthAnchor().constraintEqualToConstant(frame.size.width)});
  if (sized == Sized::heightOnly)
    NSLayoutConstraint::activate({view->heightAnchor().constraintEqualToConstant(frame.size.height)});
}

TEST(ButtonsAndRowsLookTest, EverythingSettlesInItsFirstPassesAndAddsNothingLater) {
  HostedHarness harness;
  // Opened before the first view is made, so messages from building and hosting are caught along
  // with those from layout.
  StandardStreams::Capture errors(StandardStreams::Stream::error);
  int slot = 0;
  for (const auto& entry : kViews) {
    SCOPED_TRACE(entry.name);
    auto view = makeRegistered<UIView>(entry.name);
    ASSERT_TRUE(view);
    // Gives labels and buttons some content, so those that size themselves have something to
    // measure.
    if (auto label = std::dynamic_pointer_cast<UILabel>(view)) label->setText("12");
    if (auto button = std::dynamic_pointer_cast<UIButton>(view)) button->setTitle("Done", UIControlStateNormal);
    // Three columns 125 points apart and rows 45 apart: slot 4 lands at x = 125, y = 40 + 45 = 85.
    // `slot / 3` is an integer division, which keeps a row's views on one line.
    host(harness, view, {CGFloat(slot % 3) * 125, 40 + CGFloat(slot / 3) * 45, 120, 40}, entry.sized);
    ++slot;
  }
  for (const auto& [nib, reuseIdentifier] : kCells) {
    auto table = CellTable::make(nib, reuseIdentifier, 3);
    // The slots carry on from the views. At 200 points high on a 45-point pitch the tables
    // overlap, which does not matter here because only constraints and messages are checked.
    host(harness, table->table, {CGFloat(slot % 3) * 125, 40 + CGFloat(slot / 3) * 45, 120, 200}, Sized::both);
    // The names in the table are distinct, so each cell table is stored under its own key and
    // replaces no other.
    harness.screen->view()->setAssociatedObject(nib, table);  // kept alive with the screen
    ++slot;
  }
  harness.layout();
  // Views may still add constraints during these two passes; the count is taken after the second.
  harness.layout();
  const size_t settled = constraintCount(*harness.screen->view());
  // Everything is marked again before each pass, so a view that adds one constraint per layout
  // would raise the count by ten.
  for (int pass = 0; pass < 10; ++pass) {
    markAll(*harness.screen->view());
    harness.layout();
  }
  EXPECT_EQ(constraintCount(*harness.screen->view()), settled);
  // The capture is stopped once and its text kept, since both searches need it.
  const std::string written = errors.stop();
  EXPECT_EQ(written.find("layout feedback loop"), std::string::npos) << written;
  EXPECT_EQ(written.find("Unable to simultaneously satisfy"), std::string::npos) << written;
}

TEST(ButtonsAndRowsLookTest, EveryClassLoadsFromAnInterfaceFileUnderItsOwnName) {
  HostedHarness host;
  for (const auto& entry : kViews) {
    auto view = fromInterfaceFile<UIView>(entry.name, R"(frame="0 0 120 40")");
    ASSERT_TRUE(view) << entry.name;
    // Guards against a name that loads but yields a base class or another registered type.
    EXPECT_EQ(view->className(), entry.name);
  }
}

}  // namespace
