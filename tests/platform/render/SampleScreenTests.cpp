/*
 * Builds one sample screen, renders it to PNG files and checks the colours in the decoded files.
 * Orders feeds the table, shoot lays out, writes and reads back, and Pixels turns window points
 * into pixels of the result. The rectangles to inspect come from the live views, so a picture and
 * its checks belong together: the views must not move in between. The alert is presented and shot
 * last, because it dims and covers what the earlier checks look at.
 */
#include "platform/render/LayerRenderer.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScene.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Rows under two titled sections.
struct Orders : UITableViewDataSource {
  std::vector<std::vector<std::string>> sections{{"Contract 17", "Contract 18"}, {"Loan 4"}};
  long numberOfSections(UITableView&) override { return long(sections.size()); }
  long numberOfRows(UITableView&, long section) override { return long(sections[size_t(section)].size()); }
  std::optional<std::string> titleForHeader(UITableView&, long section) override {
    return section == 0 ? "PENDING" : "SIGNED";
  }
  // A fresh cell is made on each call instead of a reused one, so no text of another row can
  // linger in it.
  std::shared_ptr<UITableViewCell> cellForRow(UITableView&, IndexPath ip) override {
    auto cell = UITableViewCell::make(UITableViewCellStyle::default_, "Order");
    cell->textLabel()->setText(sections[size_t(ip.section)][size_t(ip.row)]);
    return cell;
  }
};

struct Pixels {
  // Null when the PNG could not be read back. The methods below use it unchecked, so callers
  // assert on it first.
  std::shared_ptr<UIImage> image;
  // Pixels per point; it has to equal the scale that shoot passes to the renderer.
  CGFloat scale = 2;
  // The pixel under a point of the window.
  uint32_t at(CGPoint p) const { return image->cgImage()->pixel(int(p.x * scale), int(p.y * scale)); }
  // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is ignored.
  // 0xffff0000 gives red 255, green 0 and blue 0.
  static int red(uint32_t p) { return int((p >> 16) & 0xff); }
  static int green(uint32_t p) { return int((p >> 8) & 0xff); }
  static int blue(uint32_t p) { return int(p & 0xff); }
  // The darkest channel over a rectangle of the window.
  int darkest(const CGRect& r) const {
    // An empty rectangle keeps this start value and so reads as white.
    int low = 255;
    // The far edges are left out: x from 16 to 374 points covers pixel columns 32 to 747.
    for (int y = int(r.minY() * scale); y < int(r.maxY() * scale); ++y)
      for (int x = int(r.minX() * scale); x < int(r.maxX() * scale); ++x) {
        uint32_t p = image->cgImage()->pixel(x, y);
        // The lowest of the three channels counts, so coloured ink registers as well as black:
        // pure blue on white gives 0.
        low = std::min({low, red(p), green(p), blue(p)});
      }
    return low;
  }
  // Stops at the first pixel that passes; an empty rectangle gives false.
  bool any(const CGRect& r, const std::function<bool(uint32_t)>& test) const {
    for (int y = int(r.minY() * scale); y < int(r.maxY() * scale); ++y)
      for (int x = int(r.minX() * scale); x < int(r.maxX() * scale); ++x)
        if (test(image->cgImage()->pixel(x, y))) return true;
    return false;
  }
};

// The bounds are in the view's own space, and a null target asks for window coordinates.
CGRect inWindow(const std::shared_ptr<UIView>& v) { return v->convertRectTo(v->bounds(), nullptr); }

// Writes the window to a PNG and reads the file back: what is checked is what the file holds.
Pixels shoot(UITestDriver& driver, const std::filesystem::path& path) {
  driver.layout();
  // A fatal assertion cannot be used in a function that returns a value, so a failure is recorded
  // here and the caller stops on the null image.
  EXPECT_TRUE(LayerRenderer::screenshot(*driver.window(), path, 2));
  auto bytes = dataContentsOfFile(path);
  Pixels p;
  p.image = bytes ? UIImage::fromData(*bytes) : nullptr;
  EXPECT_TRUE(p.image) << path;
  return p;
}

TEST(SampleScreenTest, ABarASectionedTableTranslucentAndWrappingTextAndAnAlertRenderToPNG) {
  auto env = Environment::make();
  auto scene = std::make_shared<UIWindowScene>();
  auto window = scene->makeWindow();
  window->makeKeyAndVisible();
  UITestDriver driver(window);

  auto list = UIViewController::make();
  // This title comes back below as the title of the pushed screen's back button.
  list->setTitle("Orders");
  auto nav = UINavigationController::make(list);
  setRootViewController(*window, nav);
  driver.runUntilIdle();
  auto detail = UIViewController::make();
  detail->setTitle("Order 17");
  nav->pushViewController(detail, false);
  driver.runUntilIdle();

  auto root = detail->view();
  root->setBackgroundColor(UIColor::white());
  auto orders = std::make_shared<Orders>();
  // The table ends at 260, the label spans 270 to 326 and the scroll view starts at 340, so the
  // pixels checked for one are not covered by another.
  auto table = UIView::make<UITableView>(CGRect{0, 0, 390, 260});
  table->setDataSource(orders);
  root->addSubview(table);
  auto draft = UIView::make<UILabel>(CGRect{16, 270, 358, 56});
  // Strokes this heavy have fully covered pixels inside them; thin, antialiased ink would come out
  // lighter than the expected grey.
  draft->setFont(UIFont::systemFont(44, UIFontWeight::black));
  draft->setText("DRAFT");
  // Black at 0.3 over white leaves 255 * 0.7 = 178.5, and the check allows 8 either way.
  draft->setTextColor(UIColor(0, 0, 0, 0.3));
  root->addSubview(draft);
  // A wrapping label in a scroll view, laid out by constraints to its content and frame guides.
  auto scroll = UIView::make<UIScrollView>(CGRect{0, 340, 390, 120});
  root->addSubview(scroll);
  auto terms = UIView::make<UILabel>();
  // Zero lifts the limit on lines, so the text wraps as far down as it needs.
  terms->setNumberOfLines(0);
  terms->setFont(UIFont::systemFont(17));
  std::string text;
  for (int i = 0; i < 8; ++i) text += "By signing you accept the terms of the service. ";
  terms->setText(text);
  // Without this the label's initial empty frame would become constraints that fight the ones
  // below.
  terms->setTranslatesAutoresizingMaskIntoConstraints(false);
  scroll->addSubview(terms);
  // The content guide's edges make the label set the scrollable size, while the frame guide fixes
  // its width at 390 - 32 = 358. Without that width the text could run on sideways instead of
  // wrapping.
  NSLayoutConstraint::activate(
      {terms->topAnchor().constraintEqualTo(scroll->contentLayoutGuide()->topAnchor(), 8),
       terms->bottomAnchor().constraintEqualTo(scroll->contentLayoutGuide()->bottomAnchor(), -8),
       terms->leadingAnchor().constraintEqualTo(scroll->contentLayoutGuide()->leadingAnchor(), 16),
       terms->trailingAnchor().constraintEqualTo(scroll->contentLayoutGuide()->trailingAnchor(), -16),
       terms->widthAnchor().constraintEqualTo(scroll->frameLayoutGuide()->widthAnchor(), 1, -32)});
  driver.layout();

  auto shot = shoot(driver, env->containerPath() / "screen.png");
  ASSERT_TRUE(shot.image);
  EXPECT_EQ(shot.image->cgImage()->width(), int(window->bounds().size.width * 2));

  // The bar: its title in dark ink, the back button's chevron in the tint, titled after "Orders".
  auto title = driver.findText("Order 17");
  ASSERT_TRUE(title) << driver.dumpViews();
  EXPECT_LT(shot.darkest(inWindow(title)), 80);
  auto back = nav->navigationBar()->backButton();
  ASSERT_TRUE(back);
  // The search answers with the button itself, not the label inside it.
  EXPECT_EQ(driver.findText("Orders"), back);
  CGRect chevron = inWindow(back->imageView());
  // White fails on red and dark ink fails on blue, so neither the background nor plain text can
  // pass for the tint.
  EXPECT_TRUE(shot.any(chevron, [](uint32_t p) {
    return Pixels::blue(p) > 200 && Pixels::red(p) < 90 && Pixels::green(p) < 170;
  })) << "a blue chevron";
  EXPECT_LT(shot.darkest(inWindow(back->titleLabel())), 250) << "and its title";

  // The table: each section's title over its rows.
  auto pending = driver.findText("PENDING"), signed_ = driver.findText("SIGNED");
  ASSERT_TRUE(pending && signed_);
  EXPECT_LT(inWindow(pending).maxY(), inWindow(driver.findText("Contract 17")).minY());
  EXPECT_LT(inWindow(driver.findText("Contract 18")).maxY(), inWindow(signed_).minY());
  EXPECT_LT(shot.darkest(inWindow(pending)), 200) << "the header's title is drawn";
  EXPECT_LT(shot.darkest(inWindow(driver.findText("Loan 4"))), 80);

  // The translucent label: 30% black over white.
  EXPECT_NEAR(shot.darkest(inWindow(draft)), 255 * 0.7, 8);

  // The wrapping label: several lines tall in one pass, ink on its third line, and it sets the
  // scroll view's content height.
  CGFloat line = terms->font().lineHeight();
  EXPECT_GT(terms->frame().size.height, 3 * line);
  // The 16 is the 8 points above the label plus the 8 below.
  EXPECT_EQ(scroll->contentSize().height, terms->frame().size.height + 16);
  CGRect third = inWindow(terms);
  // Skips two line heights from the top and keeps one.
  third = {third.minX(), third.minY() + 2 * line, third.width(), line};
  EXPECT_LT(shot.darkest(third), 80);

  // The alert over it all.
  auto alert = UIAlertController::make("Sign the contract?", "You sign with the key kept on this phone.",
                                       UIAlertControllerStyle::alert);
  alert->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::cancel));
  alert->addAction(UIAlertAction::make("Sign", UIAlertActionStyle::default_));
  detail->present(alert, false);
  driver.runUntilIdle();
  auto withAlert = shoot(driver, env->containerPath() / "alert.png");
  ASSERT_TRUE(withAlert.image);
  auto box = driver.findIdentifier("alert");
  ASSERT_TRUE(box);
  CGRect b = inWindow(box);
  // The whole 32-bit value is compared, so the pixel must be opaque as well as white.
  EXPECT_EQ(withAlert.at({b.minX() + 20, b.minY() + 8}), 0xffffffffu) << "the alert is white";
  EXPECT_LT(withAlert.darkest(inWindow(driver.findText("Sign the contract?"))), 80);
  EXPECT_TRUE(withAlert.any(inWindow(driver.findText("Sign")), [](uint32_t p) {
    return Pixels::blue(p) > 200 && Pixels::red(p) < 90;
  })) << "its action in the tint";
  uint32_t dimmed = withAlert.at({4, 600});
  // 255 * 0.8 = 204, which is white under a 20% black veil.
  EXPECT_NEAR(Pixels::red(dimmed), 255 * 0.8, 3) << "the screen under it is dimmed";
  // The same search found this row before the alert was presented.
  EXPECT_FALSE(driver.findText("Loan 4")) << "and not found under the alert";
}

}  // namespace
