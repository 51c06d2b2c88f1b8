/*
 * Exercises the small view helpers: address casing, title styling, the last nine characters of a
 * field, the scroll check, the retry toast and the image operations. Results are read back from
 * views, or from single pixels and recorded drawing operations where a picture is the result. The
 * toast test also crosses threads, so it depends on the order of joining the worker, running the
 * queued work and advancing time. Images without a bitmap are tried as the edge case of tinting
 * and outlining.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/quartzcore/CGImage.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(AddressTest, PartsAreUpperCasedWithTheirDiacritics) {
  HostedHarness host;
  const Address address("số 12 đường lê lợi", "hồ chí minh", "quận 1", "phường bến nghé");
  EXPECT_EQ(address.street, "SỐ 12 ĐƯỜNG LÊ LỢI");
  EXPECT_EQ(address.province, "HỒ CHÍ MINH");
  EXPECT_EQ(address.district, "QUẬN 1");
  EXPECT_EQ(address.ward, "PHƯỜNG BẾN NGHÉ");
  EXPECT_EQ(Address("istanbul", "", "", "").street, "ISTANBUL") << "no locale's special casing";
}

TEST(NavigationTitleStyleTest, ExactlyTheThreeAttributes) {
  HostedHarness host;
  auto bar = UIView::make<UINavigationBar>();
  // The kerning entry is there to be lost: a count of exactly three below proves that the
  // attributes were replaced and not merged.
  bar->setTitleTextAttributes({{NSAttributedStringKeys::kern, 2.0}});
  applyTitleStyle(*bar);
  const auto& attributes = bar->titleTextAttributes();
  ASSERT_EQ(attributes.size(), 3u);
  EXPECT_EQ(std::any_cast<UIColor>(attributes.at(NSAttributedStringKeys::foregroundColor)), mainBackgroundColor());
  EXPECT_EQ(std::any_cast<UIFont>(attributes.at(NSAttributedStringKeys::font)), appFont(AppFontKind::medium, 16));
  EXPECT_EQ(std::any_cast<NSUnderlineStyle>(attributes.at(NSAttributedStringKeys::underlineStyle)),
            NSUnderlineStyle::none);
}

TEST(LastNineCharactersTest, TheLastNineAsAPersonSeesThem) {
  HostedHarness host;
  // The count is in visible characters, blanks included. In "0912 345 6é8" there are twelve, so
  // three are dropped; counting the bytes of é would cut the text one place too late. Fewer than
  // nine characters give no value, not a shorter text.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"0912345678", "912345678"}, {"+84912345678", "912345678"},
      {"912345678", "912345678"},  {"12345678", std::nullopt},
      {"", std::nullopt},          {"0912 345 6é8", "2 345 6é8"},
  };
  auto field = UIView::make<UITextField>();
  for (const auto& [text, expected] : cases) {
    field->setText(text);
    EXPECT_EQ(lastNineCharacters(*field), expected) << text;
  }
}

TEST(IsScrollingTest, ADraggedOrDeceleratingGrandchildMakesItScrolling) {
  HostedHarness host;
  auto container = UIView::make();
  auto middle = UIView::make();
  auto table = UIView::make<UITableView>();
  // An empty first child makes the search go on past a branch without a scroll view. The last
  // check of this test reads that same child.
  container->addSubview(UIView::make());
  container->addSubview(middle);
  middle->addSubview(table);
  EXPECT_FALSE(isScrolling(*container));
  table->setDecelerating(true);
  EXPECT_TRUE(isScrolling(*container));
  table->setDecelerating(false);
  EXPECT_FALSE(isScrolling(*container));
  EXPECT_FALSE(isScrolling(*UIView::make())) << "no scroll view at all";
  // Deceleration was switched off above, so dragging alone has to give the answer here.
  table->setDragging(true);
  EXPECT_TRUE(isScrolling(*container)) << "a person's finger on it";
  EXPECT_FALSE(isScrolling(*container->subviews().front())) << "only the views below count";
}

TEST(RetryAfterToastTest, AWorkerThreadShowsTheExactText) {
  HostedHarness host;
  // The lambda holds its own copy of the screen pointer. Joining before the checks means the call
  // has returned, while the work it queued still waits for the main side.
  std::thread worker([screen = host.screen] { showRetryAfterToast("Too many codes", 30, *screen); });
  worker.join();
  const std::string expected = "Too many codes. " + localizedText("result.remaning.try.after") + " 30 " +
                               localizedText("placeholder.otp.code.expire2");
  EXPECT_FALSE(host.harness.driver().findText(expected)) << "queued, not shown at once";
  // This pass runs the queued work; time then moves by the fade so the text can be found.
  host.layout();
  host.harness.advance(HRToastConfig{}.HRToastFadeDuration);  // faded in
  EXPECT_TRUE(host.harness.driver().findText(expected)) << host.harness.driver().dumpViews();
  host.harness.advance(4);
  EXPECT_FALSE(host.harness.driver().findText(expected)) << "gone after its three seconds";
}

/// An image `size` points at scale 1: the top half opaque red, the bottom half clear.
std::shared_ptr<UIImage> halfRed(CGSize size) {
  // At scale 1 a point equals a pixel, so the tests can read pixels by the same coordinates. The
  // renderer must not be opaque, or the bottom half would not stay clear.
  return UIGraphicsImageRenderer(size, {/*scale=*/1, /*opaque=*/false}).image([&](CGContext& context) {
    context.setFillColor(UIColor::red().cgColor());
    context.fill({0, 0, size.width, size.height / 2});
  });
}

TEST(ImageOperationsTest, TintedKeepsTheShapeUpright) {
  HostedHarness host;
  auto image = halfRed({10, 10});
  // The leading :: is needed because the new variable already hides the function's name inside its
  // own initialiser.
  auto tinted = ::tinted(*image, UIColor::blue());
  ASSERT_TRUE(tinted && tinted->cgImage());
  EXPECT_EQ(tinted->size(), (CGSize{10, 10}));
  // Pixels read as alpha, red, green, blue from the highest byte down. Row 2 lies in the opaque
  // half, so a picture drawn upside down would give a clear pixel here.
  EXPECT_EQ(tinted->cgImage()->pixel(5, 2), 0xFF0000FFu) << "the opaque top, in blue";
  EXPECT_EQ(tinted->cgImage()->pixel(5, 8) >> 24, 0u) << "the clear bottom stays clear";

  auto empty = std::make_shared<UIImage>(nullptr, 1, UIImageOrientation::up);
  EXPECT_EQ(::tinted(*empty, UIColor::blue()).get(), empty.get()) << "no bitmap: the image itself";
}

TEST(ImageOperationsTest, TheOutlineStampsOncePerStep) {
  HostedHarness host;
  auto image = halfRed({10, 10});
  // The stamps go once round the circle: 360 / 90 = 4 and 360 / 45 = 8. The sign of the step does
  // not matter, a step of 400 leaves only the first stamp, and 0 gives 36, as a step of 10 would.
  const std::pair<CGFloat, size_t> steps[] = {{0, 36}, {90, 4}, {-90, 4}, {45, 8}, {400, 1}};
  for (const auto& [step, stamps] : steps) {
    size_t drawn = 0;
    std::shared_ptr<UIImage> outlined;
    ::outlined(*image, UIColor::blue(), 2, step, [&](bool done, std::shared_ptr<UIImage> result) {
      EXPECT_TRUE(done);
      // The operations are read inside the callback, so it has to run while the drawing context is
      // still current.
      for (const auto& operation : UIGraphicsGetCurrentContext()->operations())
        if (operation.kind == CGContextOperation::Kind::drawImage) ++drawn;
      outlined = result;
    });
    EXPECT_EQ(drawn, stamps + 1) << "step " << step << ": the stamps and the image on top";
    ASSERT_TRUE(outlined);
    // The outline's 2 points are added on each side: 10 + 2 + 2 = 14.
    EXPECT_EQ(outlined->size(), (CGSize{14, 14}));
  }
  std::shared_ptr<UIImage> outlined;
  ::outlined(*image, UIColor::blue(), 2, 0, [&](bool, std::shared_ptr<UIImage> result) { outlined = result; });
  ASSERT_TRUE(outlined);
  const auto& pixels = *outlined->cgImage();
  // The image is inset by 2, so pixel (7, 4) is its own (5, 2), in the red half.
  EXPECT_EQ(pixels.pixel(7, 4), 0xFFFF0000u) << "the image itself on top";
  EXPECT_EQ(pixels.pixel(7, 0) & 0xFF0000FFu, 0xFF0000FFu) << "the outline above it";
  // The red rows are 2 to 6 and a stamp moves them down by at most 2, which leaves row 12 clear.
  EXPECT_EQ(pixels.pixel(7, 12) >> 24, 0u) << "nothing below the clear half";

  bool called = false;
  auto empty = std::make_shared<UIImage>(nullptr, 1, UIImageOrientation::up);
  ::outlined(*empty, UIColor::blue(), 2, 0, [&](bool, std::shared_ptr<UIImage>) { called = true; });
  EXPECT_FALSE(called) << "no bitmap, no outline";
}

TEST(ImageOperationsTest, OnlyTheEditionsPlaceholderIsThePlaceholder) {
  HostedHarness host;
  auto placeholder = editionImage("camera-plus");
  ASSERT_TRUE(placeholder);
  EXPECT_TRUE(isCameraPlusPlaceholder(*placeholder));
  EXPECT_FALSE(isCameraPlusPlaceholder(*halfRed({10, 10})));
  EXPECT_FALSE(isCameraPlusPlaceholder(*editionImage("checked-enable")));
}

}  // namespace
