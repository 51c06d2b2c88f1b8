/*
 * Checks how logos, icons and constraint helpers settle their size and position. The pure size
 * rules are tested with plain numbers; the logo views are then laid out in a running harness, once
 * with substituted artwork whose size is known and once with the real images. The remaining tests
 * change constants or flags and read the outcome, after a layout pass where the result depends on
 * one. A substituted bundle must exist before the harness that uses it and outlive it.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"
#include "platform/quartzcore/CGImage.h"
#include "platform/render/LayerRenderer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

/// The project's bundle with some of its artwork replaced by plain images of other sizes (in
/// pixels, drawn at @2x), gone again at the end.
class ArtworkBundle {
 public:
  // Mirrors the resources with symbolic links and makes real directories just for Assets and
  // Images, the two levels where something differs. The replacement files are thus written into
  // the temporary tree and not through a link into the project.
  explicit ArtworkBundle(const std::map<std::string, CGSize>& replaced) {
    const fs::path resources = KP_RESOURCES_DIR;
    // The process id separates test processes running at once, and the counter separates bundles
    // within one process.
    path_ = fs::temp_directory_path() / ("kp-artwork-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_ / "Assets" / "Images");
    // Assets is skipped because a real directory of that name already exists here, and creating a
    // link over it would fail. The next loop skips Images for the same reason.
    for (const auto& entry : fs::directory_iterator(resources))
      if (entry.path().filename() != "Assets") fs::create_symlink(entry.path(), path_ / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(resources / "Assets"))
      if (entry.path().filename() != "Images")
        fs::create_symlink(entry.path(), path_ / "Assets" / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(resources / "Assets" / "Images")) {
      auto file = entry.path().filename().string();
      auto name = file.substr(0, file.find('@'));
      if (!replaced.count(name)) fs::create_symlink(entry.path(), path_ / "Assets" / "Images" / file);
    }
    for (const auto& [name, pixels] : replaced) {
      const int w = int(pixels.width), h = int(pixels.height);
      // A single opaque colour is enough, because the tests look at the image's size and identity,
      // not its content.
      auto image = CGImage::make(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0xff336699));
      EXPECT_TRUE(LayerRenderer::writePNG(*image, path_ / "Assets" / "Images" / (name + "@2x.png")));
    }
  }
  ~ArtworkBundle() {
    // The error code form reports failures without throwing, which matters in a destructor.
    // Removal deletes the links themselves and does not follow them, so the project's artwork
    // stays in place.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

TEST(LogoSizeTest, TheSizeRulesOnA390PointPhone) {
  struct Case {
    LogoSizeRule rule;
    CGSize image;
    UIUserInterfaceIdiom idiom;
    // Empty when the rule gives no size at all, which is different from a size of zero.
    std::optional<CGSize> expected;
  };
  using enum LogoSizeRule;
  const auto phone = UIUserInterfaceIdiom::phone;
  // On 390 points, half is 195 and seventy percent is 273; heights follow the image's proportions.
  // So 400 × 200 becomes 195 × 97.5, and 120 × 60 already fits and stays. The very wide 600 × 80
  // gets 273 × 36.4 under the half rule, even on the idiom that otherwise yields nothing. Under
  // the seventy percent rule 300 × 150 is brought to a height of 100, but 900 × 150 would then be
  // 600 wide, so it is held to 273 × 45.5.
  const Case cases[] = {
      {halfScreen, {400, 200}, phone, CGSize{195, 97.5}},
      {halfScreen, {120, 60}, phone, CGSize{120, 60}},
      {halfScreen, {600, 80}, phone, CGSize{273, 36.4}},
      {halfScreen, {150, 150}, phone, CGSize{100, 100}},
      {halfScreen, {400, 200}, UIUserInterfaceIdiom::pad, CGSize{195, 97.5}},
      {halfScreen, {400, 200}, UIUserInterfaceIdiom::other, std::nullopt},
      {halfScreen, {600, 80}, UIUserInterfaceIdiom::other, CGSize{273, 36.4}},
      {seventyPercent, {300, 150}, phone, CGSize{200, 100}},
      {seventyPercent, {900, 150}, phone, CGSize{273, 45.5}},
      {seventyPercent, {600, 80}, phone, CGSize{273, 36.4}},
      {hundredPoint, {300, 150}, phone, CGSize{200, 100}},
      {hundredPoint, {600, 80}, phone, CGSize{600, 80}},
      {hundredPoint, {0, 0}, phone, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.rule) << " " << c.image.width << "x" << c.image.height);
    auto size = logoSize(c.rule, c.image, 390, c.idiom);
    // Compares presence first, so the expected value is read below only when both sides have one.
    ASSERT_EQ(size.has_value(), c.expected.has_value());
    if (!size) continue;
    EXPECT_NEAR(size->width, c.expected->width, 1e-9);
    EXPECT_NEAR(size->height, c.expected->height, 1e-9);
  }
}

TEST(LogoImageTest, TheTopLogoRestsOnItsBottomEdgeAndPutsBackTheFilesConstraints) {
  // Declared before the harness, so it is destroyed after it and the files remain while the
  // application runs.
  ArtworkBundle artwork({{"logo_top", {600, 300}}});
  auto options = AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false};
  options.bundle = artwork.path();
  AppHarness harness(options);
  auto screen = UIViewController::make<HostScreen>();
  harness.show(screen);
  // 600 × 300 pixels at two pixels per point make 300 × 150 points. This also shows that the
  // substituted file was the one loaded.
  ASSERT_EQ(logoTopImage()->size(), (CGSize{300, 150}));

  // The four constants (8, 16, -16 and 50) all differ from the ones the view settles on, so the
  // frame below can only come out right if the view rewrites them.
  auto root = viewFromInterfaceText(R"(
    <object class="UIView" id="root" frame="0 0 390 400">
      <object class="UILogoImage" id="logo"/>
      <constraint id="top" firstItem="logo" firstAttribute="top" secondItem="root" constant="8"/>
      <constraint firstItem="logo" firstAttribute="leading" secondItem="root" constant="16"/>
      <constraint firstItem="logo" firstAttribute="trailing" secondItem="root" constant="-16"/>
      <constraint firstItem="logo" firstAttribute="height" constant="50"/>
    </object>)");
  ASSERT_TRUE(root);
  auto logo = firstOf<UILogoImage>(root);
  ASSERT_TRUE(logo);
  screen->view()->addSubview(root);
  harness.driver().runUntilIdle();

  EXPECT_EQ(logo->frame(), (CGRect{0, 30, 390, 100})) << "top 30, leading and trailing 0, height 100";
  EXPECT_EQ(logo->image(), nullptr) << "the view itself shows nothing";
  EXPECT_EQ(logo->imgTop->superview(), logo);
  EXPECT_EQ(logo->imgTop->image(), logoTopImage());
  // A height of 100 scales 300 × 150 down to 200 × 100, and (390 - 200) / 2 leaves 95 on either
  // side.
  EXPECT_EQ(logo->imgTop->frame(), (CGRect{95, 0, 200, 100})) << "centred, resting on the bottom edge";
  EXPECT_EQ(logo->imgTop->tintColor(), enableTextColor());
}

TEST(LogoImageTest, TheRequestLogoSizesItselfFromTheShippedArtwork) {
  HostedHarness host;
  auto logo = UIView::make<TransactionLogoImage>();
  host.screen->view()->addSubview(logo);
  // These constraints fix the position alone; width and height have to come from the view itself.
  NSLayoutConstraint::activate({logo->topAnchor().constraintEqualTo(host.screen->view()->topAnchor(), 40),
                                logo->centerXAnchor().constraintEqualTo(host.screen->view()->centerXAnchor())});
  host.layout();
  // Calculated with the rule instead of written as a number, so the test holds when the artwork
  // changes size.
  auto expected = logoSize(LogoSizeRule::halfScreen, logoTopImage()->size(), UIScreen::main().bounds().size.width,
                           UIUserInterfaceIdiom::phone);
  ASSERT_TRUE(expected);
  EXPECT_EQ(logo->frame().size, *expected);
  EXPECT_EQ(logo->backgroundColor(), mainBackgroundColor());
}

TEST(ConstraintUtilityTest, OnlyTheViewsOwnConstraintsOnTheAttributeChange) {
  HostedHarness host;
  auto container = UIView::make<UIView>({0, 0, 390, 400});
  auto view = UIView::make<UIView>(), below = UIView::make<UIView>();
  container->addSubview(view);
  container->addSubview(below);
  auto top = view->topAnchor().constraintEqualTo(container->topAnchor(), 8);
  // Refers to `view` as its second item. It therefore belongs in the list of all constraints
  // touching the view, but is not the view's own.
  auto underneath = below->topAnchor().constraintEqualTo(view->bottomAnchor(), 8);
  auto height = view->heightAnchor().constraintEqualToConstant(40);
  auto atLeast = view->heightAnchor().constraintGreaterThanOrEqualToConstant(20);
  NSLayoutConstraint::activate({top, underneath, height, atLeast});
  EXPECT_EQ(top->holder(), container) << "held by the superview";
  // Two height constraints and two that tie the view to its surroundings, gathered from the view
  // and its superview.
  EXPECT_EQ(allConstraints(*view).size(), 4u);
  EXPECT_EQ(::constraints(*view, NSLayoutAttribute::top), (std::vector{top}));

  setConstraintConstant(*view, 30, NSLayoutAttribute::top);
  // `below` has no constraint on its bottom edge. The bottom named in `underneath` belongs to
  // `view`, so this call finds nothing to change.
  setConstraintConstant(*below, 30, NSLayoutAttribute::bottom);
  EXPECT_EQ(top->constant(), 30);
  EXPECT_EQ(underneath->constant(), 8) << "its first item is another view";
  // Both height constraints have the view as first item; the relation decides which one takes the
  // new constant.
  setFixedConstraintConstant(*view, 100, NSLayoutAttribute::height);
  EXPECT_EQ(height->constant(), 100);
  EXPECT_EQ(atLeast->constant(), 20) << "not an equality";
}

TEST(IconViewTest, ChevronFollowsItsFlagAndTheReloadIconTakesTheTint) {
  HostedHarness host;
  auto chevron = UIView::make<RightChevron>();
  auto reload = UIView::make<UIImageView_Reload>();
  host.screen->host(chevron, {20, 100, 32, 32});
  host.screen->host(reload, {20, 200, 32, 32});
  host.layout();
  EXPECT_EQ(chevron->image(), editionImage("right-chevron-enable"));
  chevron->isEnabled = false;
  // The flag is a plain field and the image is chosen during layout, so the pass has to be
  // requested after changing it.
  chevron->setNeedsLayout();
  host.layout();
  EXPECT_EQ(chevron->image(), editionImage("right-chevron-disable"));

  ASSERT_TRUE(reload->image());
  // A template image is painted in the tint colour; with its original rendering the tint would
  // have no effect.
  EXPECT_EQ(reload->image()->renderingMode(), UIImageRenderingMode::alwaysTemplate);
  EXPECT_EQ(reload->tintColor(), enableTextColor());
}

TEST(ConstraintUtilityTest, CentringWithSideMarginsLeavesTwentyPointsEachSide) {
  HostedHarness host;
  auto container = UIView::make<UIView>();
  host.screen->host(container, {0, 100, 390, 300});
  auto message = UIView::make<UILabel>();
  message->setText("No SIM yet");
  container->addSubview(message);
  // Otherwise the constraints made from the label's initial frame would compete with the centring
  // ones.
  message->setTranslatesAutoresizingMaskIntoConstraints(false);
  centerWithSideMargins(*message, *container);
  host.layout();
  // 390 - 2 × 20 = 350 wide. The vertical centre is in the container's coordinates, half of its
  // 300 points, so the container's own offset of 100 plays no part.
  EXPECT_EQ(message->frame().origin.x, 20);
  EXPECT_EQ(message->frame().size.width, 350);
  EXPECT_EQ(message->center().y, 150);
}

}  // namespace
