#include "ControllerTestSupport.h"

#include "platform/uikit/NSCoder.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UITableView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
using Journal = std::vector<std::string>;
Journal* journal = nullptr;  // the test's, for objects the file makes

class JournalLabel : public UILabel {
 public:
  using UILabel::UILabel;
  void initWithFrame(CGRect frame) override {
    UILabel::initWithFrame(frame);
    setFont(*UIFont::named("Roboto-Medium", 14));  // the code's own look
  }
  bool initWithCoder(NSCoder& coder) override {
    if (!UILabel::initWithCoder(coder)) return false;
    journal->push_back("label init(coder)");
    return true;
  }
  void setJournalKey(const std::string& v) { journal->push_back("label attribute " + v); }
  void awakeFromNib() override { journal->push_back("label awake"); }
};

class RefusingView : public UIView {
 public:
  using UIView::UIView;
  bool initWithCoder(NSCoder&) override { return false; }
};

class NibOrderController : public UIViewController {
 public:
  using UIViewController::UIViewController;
  std::weak_ptr<UILabel> titleLabel_;
  int sent = 0;
  void setTitleLabel(std::shared_ptr<UILabel> l) {
    journal->push_back(std::string("outlet titleLabel") + (l ? " set" : " empty"));
    titleLabel_ = l;
  }
  void send(UIButton&) { ++sent; }
  // The owner is not made by the file: it gets no awakeFromNib.
  void awakeFromNib() override { journal->push_back("owner awake"); }
  void viewDidLoad() override {
    journal->push_back(std::string("viewDidLoad, outlet ") + (titleLabel_.lock() ? "connected" : "missing"));
  }
};

class SignatureCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  std::weak_ptr<UILabel> nameLabel;
  bool awokeWithOutlet = false;
  void awakeFromNib() override { awokeWithOutlet = nameLabel.lock() != nullptr; }
};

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
  UIClassRegistry::shared().registerNib("NibOrderController", [] {
    std::ifstream in(std::filesystem::path(KP_TEST_INTERFACES_DIR) / "NibOrderController.xml");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }());
  auto vc = UIViewController::makeWithNib<NibOrderController>("");
  OSLog::clearRecords();
  s.show(vc);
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
      std::erase(missing, "class NoSuchView");
      EXPECT_TRUE(missing.empty()) << entry.path() << ": " << (missing.empty() ? "" : missing.front());
    }
  }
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
  UIClassRegistry::shared().registerNib("SignatureCell", std::string(std::istreambuf_iterator<char>(in), {}));
  s.show(s.controller("root"));
  auto table = UIView::make<UITableView>(CGRect{0, 0, 390, 400});
  auto signers = std::make_shared<Signers>();
  table->registerNib("SignatureCell", "SignatureCell");
  table->setDataSource(signers);
  rootViewController(*s.window)->view()->addSubview(table);
  s.driver.layout();
  auto cells = table->visibleCells();
  ASSERT_EQ(cells.size(), 2u);
  auto first = std::static_pointer_cast<SignatureCell>(cells[0]);
  EXPECT_TRUE(first->awokeWithOutlet) << "awakeFromNib runs after the outlets are connected";
  EXPECT_EQ(first->reuseIdentifier(), "SignatureCell");
  EXPECT_EQ(first->nameLabel.lock()->superview(), first->contentView()) << "a cell's subviews go into its content view";
  EXPECT_TRUE(s.driver.findText("Bob"));
  journal = nullptr;
}
