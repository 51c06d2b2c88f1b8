/*
 * Gives the controller tests a ready window and a way to see life-cycle order. Screen builds the
 * environment, scene, window and driver; its controller() makes controllers that write into one
 * shared journal, and show() installs one as root. Tests then act through the driver and compare
 * the journal.
 */
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/OSLog.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScene.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

/// A controller that writes each life-cycle call, "<name>.<call>", to a shared journal.
class JournalController : public UIViewController {
 public:
  JournalController(UIFactoryKey key, std::string name, std::shared_ptr<std::vector<std::string>> journal)
      : UIViewController(key), name_(std::move(name)), journal_(std::move(journal)) {}
  void viewDidLoad() override { note("didLoad"); }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  void note(const std::string& what) { journal_->push_back(name_ + "." + what); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::shared_ptr<std::vector<std::string>> journal_;
};

/// The demo screens' classes and interface file (DriverTests.cpp).
void registerDemoClasses();

/// A fresh environment with one shown window whose root is `root`, settled.
struct Screen {
  // Members are built in this order: the environment comes before the scene, and the driver needs
  // the finished window.
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<UIWindowScene> scene = std::make_shared<UIWindowScene>();
  std::shared_ptr<UIWindow> window = scene->makeWindow();
  std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
  UITestDriver driver{window};

  // The default style leaves the presenting controller's view in place under the presented one.
  std::shared_ptr<JournalController> controller(
      const std::string& name, UIModalPresentationStyle style = UIModalPresentationStyle::overFullScreen) {
    auto c = UIViewController::make<JournalController>(name, journal);
    c->setModalPresentationStyle(style);
    return c;
  }
  void show(const std::shared_ptr<UIViewController>& root) {
    window->makeKeyAndVisible();
    setRootViewController(*window, root);
    driver.runUntilIdle();
    // Cleared only after the loop is idle, so the root's own appearance calls are not in the
    // journal a test reads.
    journal->clear();
  }
  void runMain() { env->mainRunLoop().runUntilIdle(); }
  // Counts records, not occurrences: a record that holds the text twice adds one.
  static int logLinesContaining(const std::string& text) {
    int n = 0;
    for (auto& r : OSLog::records())
      if (r.message.find(text) != std::string::npos) ++n;
    return n;
  }
};
