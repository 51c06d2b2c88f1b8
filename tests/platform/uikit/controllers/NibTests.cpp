/*
 * Checks how interface files become live objects: parsing, creating the objects, setting
 * attributes, connecting outlets and actions, and waking them. The test classes are registered
 * with the shared class registry, which links the names in a file to C++ members, and some of them
 * write to a journal so that the order of loading can be compared. Names that cannot be resolved
 * are expected both in a nib's list and in the log, which is why tests clear the log before
 * loading. The last test feeds the parser very deep and very large text.
 */
#include "ControllerTestSupport.h"

#include "platform/uikit/NSCoder.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
using Journal = std::vector<std::string>;
// The registry makes these objects, so a test cannot pass them its journal and they reach it
// through this pointer. They use it unchecked, so it must point to a live journal before any of
// them loads.
Journal* journal = nullptr;  // the test's, for objects the file makes

class JournalLabel : public UILabel {
 public:
  using UILabel::UILabel;
  void initWithFrame(CGRect frame) override {
    UILabel::initWithFrame(frame);
    // Differs from the size of 12 in the file, so the test can tell which font ended up on the
    // label.
    setFont(*UIFont::named("Roboto-Medium", 14));  // the code's own look
  }
  bool initWithCoder(NSCoder& coder) override {
    // The base class reads its part first, and a refusal from it is passed on before anything is
    // journalled.
    if (!UILabel::initWithCoder(coder)) return false;
    journal->push_back("label init(coder)");
    return true;
  }
  // Reached through the "journalKey" attribute registered below, so the entry shows when
  // attributes are applied relative to init and outlets.
  void setJournalKey(const std::string& v) { journal->push_back("label attribute " + v); }
  void awakeFromNib() override { journal->push_back("label awake"); }
};

class RefusingView : public UIView {
 public:
  using UIView::UIView;
  // Returning false makes the loader leave the object out and log it, while the rest of the file
  // still loads.
  bool initWithCoder(NSCoder&) override { return false; }
};

class NibOrderController : public UIViewController {
 public:
  using UIViewController::UIViewController;
  // Weak, so the label lives only as long as something else, such as its superview, holds it.
  std::weak_ptr<UILabel> titleLabel_;
  int sent = 0;
  // The outlet is a setter here rather than a plain member, which lets the journal record the
  // moment of connection and whether it received a label.
  void setTitleLabel(std::shared_ptr<UILabel> l) {
    journal->push_back(std::string("outlet titleLabel") + (l ? " set" : " empty"));
    titleLabel_ = l;
  }
  void send(UIButton&) { ++sent; }
  // The owner is not made by the file: it gets no awakeFromNib.
  void awakeFromNib() override { journal->push_back("owner awake"); }
  void viewDidLoad() override {
    // Locks the outlet to prove that it was connected, and that its label is still alive, before
    // the controller hears that its view has loaded.
    journal->push_back(std::string("viewDidLoad, outlet ") + (titleLabel_.lock() ? "connected" : "missing"));
  }
};

class SignatureCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  std::weak_ptr<UILabel> nameLabel;
  bool awokeWithOutlet = false;
  // Remembers whether the outlet was already there on waking, because by the time the test sees
  // the cell it would be connected in either order.
  void awakeFromNib() override { awokeWithOutlet = nameLabel.lock() != nullptr; }
};

// Several tests call this on the one shared registry, so registering a class again must do no
// harm. An outlet may be bound to a setter, as for titleLabel, or directly to a weak member, as
// for nameLabel.
void registerTestClasses() {
  auto& r = UIClassRegistry::shared();
  r.registerClass<JournalLabel, UILabel>().attribute<JournalLabel>(
      "journalKey", [](JournalLabel& l, const std::string& v) { l.setJournalKey(v); });
  r.registerClass<RefusingView, UIView>();
  r.registerClass<NibOrderController, UIViewController>()
      .outlet("titleLabel", &NibOrderController::setTitleLabel)
      .action("send:", &NibOrderController::send);
  r.registerClass<SignatureCell, UITableViewCell>().outlet("nameLabel", &SignatureCell::nameLabel);
}

}  // namespace

TEST(NibTest, ObjectsThenAttributesThenOutletsThenAwakeOnAll) {
  Screen s;
  Journal j;
  journal = &j;
  registerTestClasses();
  auto nib = UINib::makeFromFile(std::filesystem::path(KP_TEST_INTERFACES_DIR) / "NibOrderController.xml");
  ASSERT_TRUE(nib);
  // Registers the file's text under the controller's class name. The lambda is called on the spot
  // and yields the whole file as one string.
  UIClassRegistry::shared().registerNib("NibOrderController", [] {
    std::ifstream in(std::filesystem::path(KP_TEST_INTERFACES_DIR) / "NibOrderController.xml");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }());
  auto vc = UIViewController::makeWithNib<NibOrderController>("");
  // The view loads when the screen is shown, so clearing the log here makes the counts below cover
  // this load alone.
  OSLog::clearRecords();
  s.show(vc);
  // "owner awake" must not appear: the controller receives outlets from the file but was not made
  // by it.
  EXPECT_EQ(j, (Journal{"label init(coder)", "label attribute from file", "outlet titleLabel set", "label awake",
                        "viewDidLoad, outlet connected"}));
  auto label = vc->titleLabel_.lock();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "Welcome");
  EXPECT_EQ(label->font().pointSize(), 12) << "the file's font wins over the code's";
  EXPECT_EQ(label->accessibilityIdentifier(), "title");
  // The refusing and the unknown class are left out, each with a log line.
  EXPECT_EQ(vc->view()->subviews().size(), 2u);
  EXPECT_EQ(Screen::logLinesContaining("Unknown class NoSuchView"), 1);
  EXPECT_EQ(Screen::logLinesContaining("refused"), 1);
  // The action is bound by its selector.
  s.driver.tap(s.driver.findText("Send"));
  EXPECT_EQ(vc->sent, 1);
  // Fires by class and selector without a touch, so the count goes from 1 to 2 through the
  // registered action alone.
  EXPECT_TRUE(s.driver.fireAction(vc, "NibOrderController", "send:", s.driver.findText("Send").get()));
  EXPECT_EQ(vc->sent, 2);
  journal = nullptr;
}

TEST(NibTest, LookupsByNameAndEveryNameInTheFilesIsKnown) {
  Screen s;
  Journal j;
  journal = &j;
  registerTestClasses();
  registerDemoClasses();
  EXPECT_TRUE(NSClassFromString("UITableViewCell"));
  EXPECT_FALSE(NSClassFromString("UIKeyboardProbe")) << "unknown: nothing";
  // Every class, outlet and action the interface files name exists (the one deliberate unknown aside).
  // (The application's own files are checked by its tests, which register its classes.)
  std::vector<std::filesystem::path> dirs = {KP_TEST_INTERFACES_DIR};
  for (auto& dir : dirs) {
    if (!std::filesystem::exists(dir)) continue;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".xml") continue;
      auto nib = UINib::makeFromFile(entry.path());
      ASSERT_TRUE(nib) << entry.path();
      auto missing = nib->unresolvedNames();
      // The entry must match in full, with its "class " prefix, or the deliberate unknown stays in
      // the list and fails the check.
      std::erase(missing, "class NoSuchView");
      EXPECT_TRUE(missing.empty()) << entry.path() << ": " << (missing.empty() ? "" : missing.front());
    }
  }
  // The outlet comes before the object it points to, yet only the property is reported, so ids are
  // resolved across the whole text. The text names no owner, so the class to check against is
  // passed to unresolvedNames.
  auto broken = UINib::makeFromText("Broken",
                                    "<interface><outlet source=\"owner\" property=\"nothing\" destination=\"x\"/>"
                                    "<object class=\"UIView\" id=\"x\"/></interface>");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->unresolvedNames("NibOrderController"),
            (std::vector<std::string>{"outlet NibOrderController.nothing"}));
  EXPECT_FALSE(UINib::makeFromText("Bad", "<interface><object"));
  journal = nullptr;
}

namespace {
struct Signers : UITableViewDataSource {
  long numberOfRows(UITableView&, long) override { return 2; }
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& t, IndexPath ip) override {
    // The cast is unchecked: it relies on the registered file making a SignatureCell, and the next
    // line relies on its nameLabel outlet being connected.
    auto cell = std::static_pointer_cast<SignatureCell>(t.dequeueReusableCell("SignatureCell", ip));
    cell->nameLabel.lock()->setText(ip.row == 0 ? "Alice" : "Bob");
    return cell;
  }
};
}  // namespace

TEST(NibTest, ATableMakesCellsFromTheirInterfaceFile) {
  Screen s;
  Journal j;
  journal = &j;
  registerTestClasses();
  std::ifstream in(std::filesystem::path(KP_TEST_INTERFACES_DIR) / "SignatureCell.xml");
  // Two registrations are needed: this one gives the registry the text, and the one on the table
  // ties that interface to the reuse identifier that cellForRow asks for.
  UIClassRegistry::shared().registerNib("SignatureCell", std::string(std::istreambuf_iterator<char>(in), {}));
  s.show(s.controller("root"));
  auto table = UIView::make<UITableView>(CGRect{0, 0, 390, 400});
  auto signers = std::make_shared<Signers>();
  table->registerNib("SignatureCell", "SignatureCell");
  table->setDataSource(signers);
  rootViewController(*s.window)->view()->addSubview(table);
  s.driver.layout();
  // Both rows fit in the table's height of 400, so both cells exist after one layout pass.
  auto cells = table->visibleCells();
  ASSERT_EQ(cells.size(), 2u);
  auto first = std::static_pointer_cast<SignatureCell>(cells[0]);
  EXPECT_TRUE(first->awokeWithOutlet) << "awakeFromNib runs after the outlets are connected";
  EXPECT_EQ(first->reuseIdentifier(), "SignatureCell");
  EXPECT_EQ(first->nameLabel.lock()->superview(), first->contentView()) << "a cell's subviews go into its content view";
  EXPECT_TRUE(s.driver.findText("Bob"));
  journal = nullptr;
}

namespace {
/// A screen whose file holds constraints, a stack, an image, a navigation bar and their outlets.
class OrdersScreen : public UIViewController {
 public:
  using UIViewController::UIViewController;
  std::weak_ptr<NSLayoutConstraint> bannerHeight;  // weak, as the platform's outlets are
  std::weak_ptr<UIStackView> rows;
  std::weak_ptr<UIView> banner;
  std::weak_ptr<UINavigationItem> item;
  std::weak_ptr<UIBarButtonItem> addButton;
  int added = 0;
  void add(UIBarButtonItem&) { ++added; }
};

// Covers what the loader has to place as well as create. The key attribute picks the slot in a
// navigation item, an id lets constraints, outlets and actions refer to an object, and
// "root.layoutMarginsGuide" names a guide of an object. A constraint without secondAttribute uses
// the first one, so leading 20 and trailing -20 give the banner a width of 390 - 40 = 350. The
// strings must match the names in registerOrdersScreen.
const char* kOrdersFile = R"(<interface owner="OrdersScreen">
  <object class="UIView" id="root" frame="0 0 390 844" backgroundColor="#FFFFFF">
    <object class="UINavigationBar" id="bar" frame="0 0 390 44">
      <object class="UINavigationItem" id="item" title="Orders">
        <object class="UIBarButtonItem" key="leftBarButtonItem" title="Close"/>
        <object class="UIBarButtonItem" key="rightBarButtonItem" id="add" title="Add" style="done"/>
      </object>
    </object>
    <object class="UIView" id="banner" backgroundColor="#FF0000" cornerRadius="8" tag="7"/>
    <object class="UIStackView" id="rows" axis="vertical" spacing="12" alignment="leading">
      <object class="UILabel" text="First order" numberOfLines="0" textAlignment="center"/>
      <object class="UIImageView" id="logo" image="report_other" contentMode="scaleAspectFit"/>
      <object class="UITextField" placeholder="Phone" borderStyle="roundedRect" keyboardType="phonePad"/>
    </object>
    <constraint firstItem="banner" firstAttribute="top" secondItem="bar" secondAttribute="bottom"/>
    <constraint firstItem="banner" firstAttribute="leading" secondItem="root" constant="20"/>
    <constraint firstItem="banner" firstAttribute="trailing" secondItem="root" constant="-20"/>
    <constraint id="bannerHeight" firstItem="banner" firstAttribute="height" constant="44" priority="999"/>
    <constraint firstItem="rows" firstAttribute="top" relation="greaterThanOrEqual" secondItem="banner"
                secondAttribute="bottom" constant="8"/>
    <constraint firstItem="rows" firstAttribute="leading" secondItem="root.layoutMarginsGuide"/>
  </object>
  <outlet source="owner" property="view" destination="root"/>
  <outlet source="owner" property="bannerHeight" destination="bannerHeight"/>
  <outlet source="owner" property="rows" destination="rows"/>
  <outlet source="owner" property="banner" destination="banner"/>
  <outlet source="owner" property="item" destination="item"/>
  <outlet source="owner" property="addButton" destination="add"/>
  <action source="add" destination="owner" selector="add:"/>
</interface>)";

// The property and selector names here are those the text uses. The "view" outlet is not listed,
// because it resolves without any help from this class.
void registerOrdersScreen() {
  UIClassRegistry::shared()
      .registerClass<OrdersScreen, UIViewController>()
      .outlet("bannerHeight", &OrdersScreen::bannerHeight)
      .outlet("rows", &OrdersScreen::rows)
      .outlet("banner", &OrdersScreen::banner)
      .outlet("item", &OrdersScreen::item)
      .outlet("addButton", &OrdersScreen::addButton)
      .action("add:", &OrdersScreen::add);
  UIClassRegistry::shared().registerNib("OrdersScreen", kOrdersFile);
}
}  // namespace

TEST(NibTest, ConstraintsStacksImagesAndANavigationBarComeFromTheFileWithTheirOutlets) {
  Screen s;
  registerOrdersScreen();
  OSLog::clearRecords();
  auto nib = UINib::make("OrdersScreen");
  ASSERT_TRUE(nib);
  EXPECT_EQ(nib->unresolvedNames(), std::vector<std::string>{});
  auto vc = UIViewController::makeWithNib<OrdersScreen>("");
  s.show(vc);
  // Clean names are not enough: loading itself must also log no problem with the interface file.
  EXPECT_EQ(Screen::logLinesContaining("interface file"), 0);

  auto banner = vc->banner.lock();
  ASSERT_TRUE(banner);
  // The top is the bar's bottom edge at 44, the sides are 20 in from 0 and 390, and the height is
  // the constraint's constant.
  EXPECT_EQ(banner->frame(), (CGRect{20, 44, 350, 44})) << "laid out by the file's constraints";
  EXPECT_EQ(banner->layer()->cornerRadius(), 8);
  EXPECT_EQ(banner->tag(), 7);
  auto height = vc->bannerHeight.lock();
  ASSERT_TRUE(height) << "the view holding the active constraint keeps it";
  EXPECT_EQ(height->priority(), 999);
  // Works on the live constraint through the weak outlet, so the next layout pass picks up the new
  // height without reloading the file.
  height->setConstant(80);
  s.driver.layout();
  EXPECT_EQ(banner->frame().size.height, 80) << "the outlet changes the layout";

  auto rows = vc->rows.lock();
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->arrangedSubviews().size(), 3u);
  EXPECT_EQ(rows->axis(), NSLayoutConstraintAxis::vertical);
  EXPECT_EQ(rows->spacing(), 12);
  EXPECT_EQ(rows->alignment(), UIStackViewAlignment::leading);
  // With the banner now 80 high its bottom is at 124, so the stack must start at 132 or lower.
  EXPECT_GE(rows->frame().origin.y, banner->frame().maxY() + 8);
  // A dynamic cast turns an object of the wrong class into a failed assertion instead of a misread
  // one.
  auto label = std::dynamic_pointer_cast<UILabel>(rows->arrangedSubviews()[0]);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->numberOfLines(), 0);
  EXPECT_EQ(label->textAlignment(), NSTextAlignment::center);
  auto logo = std::dynamic_pointer_cast<UIImageView>(rows->arrangedSubviews()[1]);
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->image(), UIImage::named("report_other"));
  EXPECT_EQ(logo->contentMode(), UIViewContentMode::scaleAspectFit);
  auto field = std::dynamic_pointer_cast<UITextField>(rows->arrangedSubviews()[2]);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->keyboardType(), UIKeyboardType::phonePad);
  EXPECT_EQ(field->borderStyle(), UITextBorderStyle::roundedRect);

  auto item = vc->item.lock();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->title(), "Orders");
  ASSERT_TRUE(vc->addButton.lock());
  // The outlet and the item's right slot must hold the same object, not two made from one element.
  EXPECT_EQ(item->rightBarButtonItem(), vc->addButton.lock());
  EXPECT_EQ(vc->addButton.lock()->style(), UIBarButtonItemStyle::done);
  EXPECT_TRUE(s.driver.findText("Orders")) << "the bar shows its item's title";
  EXPECT_TRUE(s.driver.tap(s.driver.findText("Add"))) << s.driver.dumpViews();
  EXPECT_EQ(vc->added, 1) << "the bar button item's action reaches the owner";
  EXPECT_TRUE(s.driver.findText("Close"));
}

TEST(NibTest, WhatNothingKnowsIsListedAndLoggedNeverDroppedSilently) {
  Screen s;
  registerOrdersScreen();
  // Pairs a fragment of interface text with the exact entries it should leave unresolved, in
  // order. An entry starts with its kind, such as class, attribute, value or placement. A
  // constraint goes by its id, or by its first item and attribute when it has none, as in
  // "a.height".
  struct Case {
    const char* body;
    std::vector<std::string> unresolved;
  };
  const Case cases[] = {
      {R"(<object class="UILabel" id="a" txt="Hi"/>)", {"attribute UILabel.txt"}},
      {R"(<object class="UITextField" id="a" keyboardType="phone"/>)", {"value UITextField.keyboardType=phone"}},
      {R"(<object class="UIImageView" id="a" image="no-such-asset"/>)", {"value UIImageView.image=no-such-asset"}},
      {R"(<object class="UILabel" id="a" numberOfLines="two"/>)", {"value UILabel.numberOfLines=two"}},
      {R"(<object class="UILabel" id="a"><attribute key="padding" value="8"/></object>)",
       {"attribute UILabel.padding"}},
      {R"(<object class="UIGlassView" id="a"/>)", {"class UIGlassView"}},
      {R"(<object class="UILabel" id="a"><object class="UINavigationItem"/></object>)",
       {"placement UINavigationItem in UILabel"}},
      {R"(<object class="UINavigationItem" id="a"><object class="UIBarButtonItem" key="middle"/></object>)",
       {"placement UIBarButtonItem as middle in UINavigationItem"}},
      {R"(<object class="UIView" id="a"/><constraint firstItem="a" firstAttribute="height" secondItem="b"/>)",
       {"constraint a.height: item b"}},
      {R"(<object class="UIView" id="a"/><constraint id="c" firstItem="a" firstAttribute="depth" relation="about"/>)",
       {"constraint c: attribute depth", "constraint c: relation about"}},
      {R"(<object class="UIView" id="a"/><constraint firstItem="a" firstAttribute="width" constant="wide"/>)",
       {"constraint a.width: constant wide"}},
      {R"(<object class="UIView" id="a"><gesture/></object>)", {"element gesture"}},
      {R"(<object class="UIView" id="a"/><outlet source="owner" property="nothing" destination="a"/>)",
       {"outlet OrdersScreen.nothing"}},
  };
  for (auto& c : cases) {
    // The shared wrapper names the owner class, so an outlet in a fragment is checked against
    // OrdersScreen.
    std::string text = std::string(R"(<interface owner="OrdersScreen">)") + c.body + "</interface>";
    auto nib = UINib::makeFromText("Case", text);
    ASSERT_TRUE(nib) << c.body;
    EXPECT_EQ(nib->unresolvedNames(), c.unresolved) << c.body;
    OSLog::clearRecords();
    // A new owner for each case, so nothing connected by one fragment carries over to the next.
    auto owner = UIViewController::make<OrdersScreen>();
    auto objects = nib->instantiate(owner);
    // Log lines carry the nib's name, "Case", so this count catches extra complaints as well as
    // absent ones.
    EXPECT_EQ(Screen::logLinesContaining("Case"), int(c.unresolved.size())) << c.body;
    for (auto& name : c.unresolved) {
      // "class " is six characters, so an unknown class is searched for by its bare name: "class
      // UIGlassView" becomes "UIGlassView".
      auto shown = name.starts_with("class ") ? name.substr(6) : name;
      EXPECT_EQ(Screen::logLinesContaining(shown), 1) << name;
    }
  }
  // An outlet of the wrong type is only found out when connected: it is logged and left empty.
  auto wrong = UINib::makeFromText("Wrong", R"(<interface owner="OrdersScreen">
    <object class="UILabel" id="a"/><outlet source="owner" property="rows" destination="a"/></interface>)");
  ASSERT_TRUE(wrong);
  OSLog::clearRecords();
  auto owner = UIViewController::make<OrdersScreen>();
  auto objects = wrong->instantiate(owner);
  EXPECT_FALSE(owner->rows.lock());
  EXPECT_EQ(Screen::logLinesContaining("cannot hold a UILabel"), 1);
}

TEST(NibTest, AMegabyteOfHostileFileIsRefusedOrReadWithoutACrash) {
  Screen s;
  std::string deep = "<interface>";
  for (int i = 0; i < 20000; ++i) deep += "<object class=\"UIView\">";
  // The 20,000 elements are still open here, so the parser must return null. The same string is
  // then closed and parsed again as valid text.
  EXPECT_FALSE(UINib::makeFromText("Unclosed", deep)) << "not well-formed";
  for (int i = 0; i < 20000; ++i) deep += "</object>";
  auto tower = UINib::makeFromText("Deep", deep + "</interface>");
  ASSERT_TRUE(tower);
  // The depth limit is reported once, not once for each of the thousands of levels beyond it.
  EXPECT_EQ(tower->unresolvedNames(), std::vector<std::string>{"nesting deeper than 200"});
  auto floors = tower->instantiate(nullptr);
  // The result lists top-level objects, and the whole tower hangs from one outermost view.
  ASSERT_EQ(floors.size(), 1u) << "the part within the limit is made";
  std::string wide = "<interface><object class=\"UIView\" id=\"root\">";
  // Each round adds a frame with three numbers, a line count far out of range and a constraint
  // whose constant overflows a double. At about 130 characters a round the text comes to some 2.6
  // million, well over the size asserted below.
  for (int i = 0; i < 20000; ++i)
    wide +=
        "<object class=\"UILabel\" text=\"x\" frame=\"1 2 3\" numberOfLines=\"-9999999999999\"/>"
        "<constraint firstAttribute=\"width\" constant=\"1e999\"/>";
  wide += "</object></interface>";
  ASSERT_GT(wide.size(), 1'000'000u);
  auto nib = UINib::makeFromText("Wide", wide);
  ASSERT_TRUE(nib);
  auto unresolved = nib->unresolvedNames();
  // 20,000 rounds repeat the same three problems, so the list must stay at three entries instead
  // of growing with the file.
  EXPECT_EQ(unresolved.size(), 3u) << "each distinct name once";
  auto objects = nib->instantiate(nullptr);
  ASSERT_EQ(objects.size(), 1u);
  // A bad attribute value does not cost the label its place, so all 20,000 are made, while the
  // malformed constraints add nothing to the root view.
  EXPECT_EQ(std::static_pointer_cast<UIView>(objects[0])->subviews().size(), 20000u);
  EXPECT_TRUE(std::static_pointer_cast<UIView>(objects[0])->constraints().empty());
}
