/*
 * Checks pickers, text views, progress bars, spinners, refresh controls, tab bars, bar items and
 * alerts on a simulated screen. The usual pattern is to change a control from code, then act on it
 * as a person would, and compare what its delegate or action block heard. The recording structs
 * below keep those calls for comparison. The alert tests work from frames instead, so they
 * present, let the driver run until idle, and then read the layout.
 */
#include "ControllerTestSupport.h"

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIToolbar.h"

#include <gtest/gtest.h>

namespace {
struct Provinces : UIPickerViewDataSource, UIPickerViewDelegate {
  // The first test swaps this list and then reloads the picker; titleForRow indexes it unchecked,
  // so a row asked for must lie between 0 and one less than the current size.
  std::vector<std::string> names{"Ha Noi", "Hai Phong", "Da Nang"};
  std::vector<long> picked;
  long numberOfRows(UIPickerView&, long) override { return long(names.size()); }
  std::optional<std::string> titleForRow(UIPickerView&, long row, long) override { return names[size_t(row)]; }
  void didSelectRow(UIPickerView&, long row, long) override { picked.push_back(row); }
};

struct Notes : UITextViewDelegate {
  std::vector<std::string> calls;
  void textViewDidChange(UITextView& v) override { calls.push_back("didChange " + v.text()); }
};
}  // namespace

TEST(PickerTest, OnlyAPersonsSpinTellsTheDelegate) {
  Screen s;
  s.show(s.controller("root"));
  auto picker = UIView::make<UIPickerView>(CGRect{0, 500, 390, 216});
  auto provinces = std::make_shared<Provinces>();
  picker->setDataSource(provinces);
  picker->setDelegate(provinces);
  rootViewController(*s.window)->view()->addSubview(picker);
  EXPECT_EQ(picker->rowHeight(), 40);
  EXPECT_EQ(picker->selectedRow(0), 0);
  picker->selectRow(2, 0, false);
  EXPECT_TRUE(provinces->picked.empty());
  EXPECT_TRUE(s.driver.pick(picker, 1));
  EXPECT_EQ(provinces->picked, (std::vector<long>{1}));
  EXPECT_EQ(picker->selectedRow(0), 1);
  // Puts the wheel in motion before the data shrinks from three rows to one: row 1, selected until
  // now, no longer exists, and the reload has to bring the selection back to row 0.
  picker->wheel()->setDecelerating(true);
  EXPECT_TRUE(picker->isSpinning());
  provinces->names = {"Hue"};
  picker->reloadAllComponents();
  EXPECT_EQ(picker->selectedRow(0), 0);
  EXPECT_EQ(UITestDriver::textOf(*picker->viewForRow(0, 0)), "Hue");
}

TEST(TextViewTest, ChangeCallsOnlyForUserEditsAndTheAppWideTouchRule) {
  Screen s;
  s.show(s.controller("root"));
  auto view = UIView::make<UITextView>(CGRect{16, 100, 358, 200});
  auto notes = std::make_shared<Notes>();
  view->setTextViewDelegate(notes);
  rootViewController(*s.window)->view()->addSubview(view);
  view->setText("typed in code");
  EXPECT_TRUE(notes->calls.empty());
  s.driver.tap(view);
  // Covers all 13 characters of the text set in code, so the first typed letter replaces them and
  // the first call reads h, not the old text with a letter added.
  view->setSelectedRange({0, 13});
  s.driver.type("hi");
  s.driver.backspace();
  EXPECT_EQ(notes->calls, (std::vector<std::string>{"didChange h", "didChange hi", "didChange h"}));

  int ruled = 0;
  UITextView::setTouchesBeganRule([&](UITextView& v, const UITouches&) {
    ++ruled;
    v.resignFirstResponder();  // each ends its own editing
  });
  s.driver.tap(view);
  EXPECT_EQ(ruled, 1);
}

TEST(ProgressTest, ProgressIsClampedAndFillsFromTheRightWhenForced) {
  Screen s;
  s.show(s.controller("root"));
  auto bar = UIView::make<UIProgressView>(CGRect{0, 0, 200, 4});
  rootViewController(*s.window)->view()->addSubview(bar);
  // Input on the left, stored progress on the right: below 0 becomes 0, above 1 becomes 1. 0.25 is
  // exact in binary, so plain equality holds.
  const std::pair<float, float> cases[] = {{-1, 0}, {0.25f, 0.25f}, {3, 1}};
  for (auto [in, out] : cases) {
    bar->setProgress(in);
    EXPECT_EQ(bar->progress(), out) << in;
  }
  bar->setProgress(0.25f);
  bar->setSemanticContentAttribute(UISemanticContentAttribute::forceRightToLeft);
  // Brings the fill up to date before its frame is read: a quarter of 200 is 50 wide, and filling
  // from the right puts its left edge at 200 - 50 = 150.
  bar->layoutIfNeeded();
  EXPECT_EQ(bar->fillView()->frame(), (CGRect{150, 0, 50, 4}));

  auto spinner = UIView::make<UIActivityIndicatorView>(CGRect{}, UIActivityIndicatorViewStyle::large);
  EXPECT_TRUE(spinner->isHidden());
  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
}

TEST(DatePickerTest, ASpinIsClampedAndReportedButCodeIsNot) {
  Screen s;
  auto picker = UIView::make<UIDatePicker>(CGRect{0, 0, 320, 216});
  picker->setDatePickerMode(UIDatePickerMode::date);
  picker->setPreferredDatePickerStyle(UIDatePickerStyle::wheels);
  picker->setMaximumDate(Date(1000));
  int changes = 0;
  picker->addAction([&](UIControl&) { ++changes; }, UIControlEventValueChanged);
  // 500 is under the maximum, so the date needs no clamping, and a change from code still sends no
  // value-changed action.
  picker->setDate(Date(500));
  EXPECT_EQ(changes, 0);
  UITestDriver driver;
  // The spin to 5000 is accepted, then held to the maximum of 1000; the action fires once even
  // though the date was clamped.
  EXPECT_TRUE(driver.pickDate(picker, Date(5000)));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(picker->date(), Date(1000));
}

TEST(RefreshControlTest, APullStartsRefreshingOnce) {
  Screen s;
  auto scroll = UIView::make<UITableView>(CGRect{0, 0, 390, 400});
  auto refresh = UIView::make<UIRefreshControl>();
  scroll->setRefreshControl(refresh);
  int pulls = 0;
  refresh->addAction([&](UIControl&) { ++pulls; }, UIControlEventValueChanged);
  refresh->pull();
  // Comes while the control is still refreshing, so it adds nothing; endRefreshing is what lets
  // the next pull count, taking the total from 1 to 2.
  refresh->pull();
  EXPECT_EQ(pulls, 1);
  EXPECT_TRUE(refresh->isRefreshing());
  refresh->endRefreshing();
  refresh->pull();
  EXPECT_EQ(pulls, 2);
}

TEST(TabBarTest, TheSelectedScreenGetsTheAppearanceCalls) {
  Screen s;
  auto tabs = UIViewController::make<UITabBarController>();
  EXPECT_EQ(tabs->selectedViewController(), nullptr) << "no screens: none selected";
  auto a = s.controller("a"), b = s.controller("b");
  tabs->setViewControllers({a, b});
  s.show(tabs);
  EXPECT_TRUE(a->isAppeared());
  tabs->setSelectedIndex(1);
  // The list opens with the switch, so what a logged while being shown is not in it. b loads its
  // view at this point, not when it was handed to the tab bar.
  EXPECT_EQ(*s.journal, (std::vector<std::string>{"a.willDisappear", "a.didDisappear", "b.didLoad", "b.willAppear",
                                                  "b.didAppear"}));
  EXPECT_EQ(tabs->selectedViewController(), b);
}

TEST(BarButtonItemTest, ItsOnScreenButtonSendsTheAction) {
  Screen s;
  s.show(s.controller("root"));
  int taps = 0;
  auto item = UIBarButtonItem::make("Done", UIBarButtonItemStyle::done, [&](UIBarButtonItem&) { ++taps; });
  auto bar = UIView::make<UIToolbar>(CGRect{0, 800, 390, 44});
  bar->setItems({item});
  rootViewController(*s.window)->view()->addSubview(bar);
  s.driver.tapText("Done");
  EXPECT_EQ(taps, 1);
  auto custom = UIBarButtonItem::makeWithCustomView(UIView::make());
  EXPECT_EQ(custom->view(), custom->customView());
}

TEST(AlertTest, TitleAndMessageTakeTheLinesTheyNeedAtTheAlertsWidth) {
  Screen s;
  s.show(s.controller("root"));
  std::string message;
  for (int i = 0; i < 12; ++i) message += "The signing request from your bank expires soon. ";
  auto alert =
      UIAlertController::make("Confirm the signature of this document now", message, UIAlertControllerStyle::alert);
  alert->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::cancel));
  alert->addAction(UIAlertAction::make("Sign", UIAlertActionStyle::default_));
  rootViewController(*s.window)->present(alert, false);
  s.driver.runUntilIdle();
  auto box = s.driver.findIdentifier("alert");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->frame().size.width, 270);
  std::shared_ptr<UIView> title, body;
  // Takes the box's first direct label as the title and the next as the body. A third direct label
  // would overwrite the body here, so the loop depends on there being two, in that order.
  for (auto& v : box->subviews())
    if (auto l = std::dynamic_pointer_cast<UILabel>(v)) (title ? body : title) = l;
  ASSERT_TRUE(title && body);
  for (auto& l : {title, body}) {
    CGSize needs = l->sizeThatFits({l->bounds().size.width, CGFloatGreatestFiniteMagnitude});
    EXPECT_GE(l->bounds().size.height, needs.height) << UITestDriver::textOf(*l).value_or("");
    EXPECT_GT(l->bounds().size.height, 22) << "more than one line";
  }
  EXPECT_GE(body->frame().minY(), title->frame().maxY()) << "one under the other";
  EXPECT_EQ(std::static_pointer_cast<UILabel>(title)->font().weight(), UIFontWeight::semibold);
  EXPECT_EQ(std::static_pointer_cast<UILabel>(body)->font().weight(), UIFontWeight::regular);
  auto sign = s.driver.findText("Sign");
  ASSERT_TRUE(sign);
  EXPECT_GE(sign->frame().minY(), body->frame().maxY()) << "the buttons follow the text";
  EXPECT_LE(sign->frame().maxY(), box->bounds().size.height);
}

TEST(AlertTest, TwoActionsSitSideBySideCancelLeftAndMoreStackCancelLast) {
  Screen s;
  s.show(s.controller("root"));
  // A missing button comes back as the null rectangle, so the frame checks fail instead of
  // dereferencing a null view.
  auto frameOf = [&](const std::string& title) {
    auto v = s.driver.findText(title);
    return v ? v->frame() : CGRect::null();
  };
  auto two = UIAlertController::make("Sign?", std::nullopt, UIAlertControllerStyle::alert);
  two->addAction(UIAlertAction::make("Sign", UIAlertActionStyle::default_));
  two->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::cancel));
  rootViewController(*s.window)->present(two, false);
  s.driver.runUntilIdle();
  CGRect cancel = frameOf("Cancel"), sign = frameOf("Sign");
  // The alert is 270 wide, so each half is 135. Cancel's own y goes into its expected frame and is
  // thus not tested; reusing it for Sign proves that both share a row.
  EXPECT_EQ(cancel, CGRect(0, cancel.minY(), 135, 44)) << "cancel on the left half";
  EXPECT_EQ(sign, CGRect(135, cancel.minY(), 135, 44)) << "beside it";
  // The first alert has to go before the second is presented, since a controller refuses to
  // present while it is already presenting.
  s.driver.tapAlertAction("Cancel");

  auto three = UIAlertController::make("Sign?", std::nullopt, UIAlertControllerStyle::alert);
  three->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::cancel));
  three->addAction(UIAlertAction::make("Sign", UIAlertActionStyle::default_));
  three->addAction(UIAlertAction::make("Refuse", UIAlertActionStyle::destructive));
  rootViewController(*s.window)->present(three, false);
  s.driver.runUntilIdle();
  CGRect first = frameOf("Sign"), second = frameOf("Refuse"), last = frameOf("Cancel");
  // With three actions each button takes the full 270. They were added as Cancel, Sign, Refuse and
  // must read Sign, Refuse, Cancel from the top.
  for (auto& r : {first, second, last}) EXPECT_EQ(r.size, (CGSize{270, 44}));
  EXPECT_EQ(second.minY(), first.maxY());
  EXPECT_EQ(last.minY(), second.maxY()) << "cancel last, whatever the order they were added in";
}
