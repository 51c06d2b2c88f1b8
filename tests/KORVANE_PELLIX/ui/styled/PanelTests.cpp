/*
 * Checks panels and lines whose look sits on their layer or is renewed by a layout pass:
 * gradients, shadows, a bar, a text view and separators. Views come from code or from interface
 * text, mostly join the harness's screen, and are laid out before their layers, colours and frames
 * are compared. Some tests then change a value or a frame and lay out again, which separates what
 * a pass renews from what is set once.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/SeparatorLines.h"
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"
#include "platform/foundation/StandardStreams.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CGPath.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The cast is to a reference, so a view backed by another kind of layer throws std::bad_cast
// instead of giving a null pointer. The result belongs to the view and must not outlive it.
CAGradientLayer& gradientOf(const UIView& view) { return dynamic_cast<CAGradientLayer&>(*view.layer()); }

// Uses two views: one that is hosted and so receives the defaults, and one that never joins a
// window, where only the setters can have touched the layer.
TEST(GradientViewTest, TheDefaultsReachTheLayerOnlyWithTheFirstTraitChange) {
  HostedHarness host;
  auto view = UIView::make<GradientView>();
  EXPECT_TRUE(gradientOf(*view).colors().empty()) << "nothing before it joins a window";
  host.screen->host(view);
  host.layout();
  EXPECT_EQ(gradientOf(*view).colors(), (std::vector<CGColor>{UIColor::black().cgColor(), UIColor::white().cgColor()}));
  EXPECT_EQ(gradientOf(*view).locations(), (std::vector<float>{0.05f, 0.95f}));
  // From the middle of the top edge to the middle of the bottom edge, so the default gradient runs
  // downwards.
  EXPECT_EQ(gradientOf(*view).startPoint(), (CGPoint{0.5, 0}));
  EXPECT_EQ(gradientOf(*view).endPoint(), (CGPoint{0.5, 1}));

  auto other = UIView::make<GradientView>();
  other->setHorizontalMode(true);
  EXPECT_EQ(gradientOf(*other).startPoint(), (CGPoint{0, 0.5}));
  EXPECT_TRUE(gradientOf(*other).colors().empty()) << "a point change touches no colours";
  EXPECT_TRUE(gradientOf(*other).locations().empty()) << "nor locations";
  // Setting a location does write the locations, even without a window. The start of 0.8 lies
  // after the end of 0.2, and the pair is neither sorted nor limited.
  other->setStartLocation(0.8);
  other->setEndLocation(0.2);
  EXPECT_EQ(gradientOf(*other).locations(), (std::vector<float>{0.8f, 0.2f})) << "passed on as given";
}

// With both modes on, the gradient runs from the top right corner (1, 0) to the bottom left (0,
// 1), whereas horizontal mode alone starts at (0, 0.5). The view is not hosted, so the points are
// in place straight after loading.
TEST(GradientViewTest, AnInterfaceFileSetsItsSettings) {
  HostedHarness host;
  auto view = fromInterfaceFile<GradientView>(
      "GradientView",
      R"(startColor="#FF0000" endColor="vexa-backgroundColor" horizontalMode="YES" diagonalMode="YES")");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->startColor(), UIColor::red());
  EXPECT_EQ(view->endColor(), mainBackgroundColor());
  EXPECT_EQ(gradientOf(*view).startPoint(), (CGPoint{1, 0}));
  EXPECT_EQ(gradientOf(*view).endPoint(), (CGPoint{0, 1}));
}

TEST(PanelTest, GradientPanelsPutTheirColoursBackAtEveryLayout) {
  HostedHarness host;
  auto custom = UIView::make<CustomUIView>();
  auto inbox = UIView::make<InboxView>();
  host.screen->host(custom);
  host.screen->host(inbox, {20, 200, 300, 60});
  host.layout();
  const auto brand = mainBackgroundColor().cgColor();
  EXPECT_EQ(gradientOf(*custom).colors(), (std::vector<CGColor>{brand, brand, brand}));
  EXPECT_EQ(gradientOf(*inbox).colors(), backgroundFadeColors());
  EXPECT_TRUE(custom->clipsToBounds());

  // Writes to the layer behind the panel's back. The next pass must replace this single colour
  // with the panel's three.
  gradientOf(*custom).setColors({UIColor::red().cgColor()});
  custom->setNeedsLayout();
  host.layout();
  EXPECT_EQ(gradientOf(*custom).colors(), (std::vector<CGColor>{brand, brand, brand}));
  // The panel's own field is what the pass reads, so a change here survives the layout and shows
  // up as the first colour.
  custom->left_color = UIColor::red().cgColor();
  custom->setNeedsLayout();
  host.layout();
  EXPECT_EQ(gradientOf(*custom).colors().front(), UIColor::red().cgColor());
}

// Every property starts at a value other than the expected one, so each reset is visible. A caller
// that wants to keep its rounding has to set the corner radius again after removeShadow.
TEST(PanelTest, RemovingAShadowAlsoRemovesTheRounding) {
  HostedHarness host;
  auto view = UIView::make<UIView>();
  auto& layer = *view->layer();
  layer.setCornerRadius(8);
  layer.setShadowOpacity(1);
  layer.setShadowRadius(4);
  layer.setShadowOffset({2, 2});
  layer.setShadowColor(UIColor::black().cgColor());
  removeShadow(*view);
  EXPECT_EQ(layer.cornerRadius(), 0);
  EXPECT_EQ(layer.shadowOpacity(), 0);
  EXPECT_EQ(layer.shadowRadius(), 0);
  EXPECT_EQ(layer.shadowOffset(), (CGSize{0, 0}));
  EXPECT_EQ(layer.shadowColor(), UIColor::clear().cgColor());
}

TEST(PanelTest, ShadowedPanelsFollowTheirBoundsEvenlyOnAllSides) {
  HostedHarness host;
  // Both panels are cast to UIView because a braced list in a range-for needs one element type.
  for (auto panel : {std::static_pointer_cast<UIView>(UIView::make<ShadowUIView_Table>()),
                     std::static_pointer_cast<UIView>(UIView::make<Shadow_UIView>())}) {
    SCOPED_TRACE(panel->className());
    panel->setFrame({20, 100, 200, 80});
    host.screen->view()->addSubview(panel);
    host.layout();
    EXPECT_EQ(panel->layer()->shadowPath(), CGPath::rect({0, 0, 200, 80}));
    // A shadow path is a fixed shape that does not stretch with its layer, so the panel has to
    // build a new one. Only the frame changes here, with no call to setNeedsLayout, and the path
    // must still go from 200 by 80 to 300 by 120.
    panel->setFrame({20, 100, 300, 120});
    host.layout();
    EXPECT_EQ(panel->layer()->shadowPath(), CGPath::rect({0, 0, 300, 120}));
    // No offset and a single blur radius spread the shadow equally to all sides.
    EXPECT_EQ(panel->layer()->shadowOffset(), (CGSize{0, 0}));
    EXPECT_EQ(panel->layer()->shadowRadius(), 5);
    EXPECT_EQ(panel->layer()->shadowColor(), UIColor::lightGray().cgColor());
    EXPECT_TRUE(panel->layer()->shouldRasterize());
    EXPECT_EQ(panel->backgroundColor(), mainBackgroundColor());
  }
}

TEST(PanelTest, TheNavigationBarPanelLeavesItsSubviewsWhereTheyWere) {
  HostedHarness host;
  auto bar = UIView::make<BottomUIView>();
  auto inside = UIView::make<UIView>({5, 5, 10, 10});
  bar->addSubview(inside);
  // Without this the old frame would also be turned into constraints, which would clash with the
  // ones below.
  inside->setTranslatesAutoresizingMaskIntoConstraints(false);
  // If applied, these constraints would put the subview at {0, 0, 50, 20}. The frame staying at
  // {5, 5, 10, 10} is what shows that the bar's pass does not apply them.
  NSLayoutConstraint::activate({inside->leadingAnchor().constraintEqualTo(bar->leadingAnchor()),
                                inside->topAnchor().constraintEqualTo(bar->topAnchor()),
                                inside->widthAnchor().constraintEqualToConstant(50),
                                inside->heightAnchor().constraintEqualToConstant(20)});
  host.screen->host(bar);
  host.layout();
  EXPECT_EQ(bar->backgroundColor(), navBarColor());
  EXPECT_EQ(bar->tintColor(), navBarColor());
  EXPECT_EQ(inside->frame(), (CGRect{5, 5, 10, 10})) << "its layout pass skips the base one";
}

TEST(PanelTest, TheCentredTextViewKeepsTheFilesFont) {
  HostedHarness host;
  auto text = fromInterfaceFile<UICustomTextView>("UICustomTextView", R"(text="Terms" font="Roboto-Regular 20")");
  ASSERT_TRUE(text);
  host.screen->host(text);
  host.layout();
  EXPECT_EQ(text->font(), appFont(AppFontKind::regular, 20));
  // setFont() takes no argument here: it reads a stored font, while font() is the one the view
  // shows.
  EXPECT_EQ(text->setFont(), appFont(AppFontKind::medium, 14)) << "kept, never applied";
  EXPECT_EQ(text->textAlignment(), NSTextAlignment::center);
  EXPECT_EQ(text->textColor(), enableTextColor());
}

// The file asks for both lines to be 20 high. The first sits at 20 and ends up 1 high, so the
// second starts at 20 + 1 + 20 = 41; with the file's height it would start at 60.
TEST(SeparatorLineTest, LinesShowOnePointHighWhateverTheFileSaidAndNeverShowText) {
  HostedHarness host;
  auto root = viewFromInterfaceText(R"(
    <object class="UIView" id="root" frame="0 0 390 300">
      <object class="horizontalLine" id="line" text="Hidden"/>
      <object class="bottomLine" id="bottom"/>
      <constraint firstItem="line" firstAttribute="top" secondItem="root" constant="20"/>
      <constraint firstItem="line" firstAttribute="leading" secondItem="root"/>
      <constraint firstItem="line" firstAttribute="trailing" secondItem="root"/>
      <constraint firstItem="line" firstAttribute="height" constant="20"/>
      <constraint firstItem="bottom" firstAttribute="top" secondItem="line" secondAttribute="bottom" constant="20"/>
      <constraint firstItem="bottom" firstAttribute="leading" secondItem="root"/>
      <constraint firstItem="bottom" firstAttribute="width" constant="100"/>
      <constraint firstItem="bottom" firstAttribute="height" constant="20"/>
    </object>)");
  ASSERT_TRUE(root);
  auto line = firstOf<horizontalLine>(root);
  auto bottom = firstOf<bottomLine>(root);
  ASSERT_TRUE(line && bottom);
  // Capturing starts before the views join the screen, so a complaint about clashing constraints
  // in the first layout is caught. The check at the end thus shows that the file's height and the
  // one-point height do not compete.
  StandardStreams::Capture errors(StandardStreams::Stream::error);
  host.screen->view()->addSubview(root);
  host.layout();
  EXPECT_EQ(line->frame(), (CGRect{0, 20, 390, 1}));
  EXPECT_EQ(bottom->frame(), (CGRect{0, 41, 100, 1}));
  EXPECT_EQ(line->text(), "");
  EXPECT_EQ(line->backgroundColor(), enableTextColor());
  // A text given later is cleared by the next layout pass, again without a call to setNeedsLayout.
  line->setText("Visible?");
  host.layout();
  EXPECT_EQ(line->text(), "");
  EXPECT_EQ(errors.stop().find("Unable to simultaneously satisfy"), std::string::npos);
}

}  // namespace
