/*
 * Checks drawing from the view down to the pixels: labels, layers, images, bitmap and PDF
 * contexts, paths, and text that shrinks to its field. The fixture shows a 200 x 200 key window
 * and installs a measurer with one fixed answer, so layout gives exact numbers; the shrinking test
 * installs its own, which follows the font size. Tests of layout and drawing add a view to that
 * window and run the main run loop until idle, because the work is done there and not in the
 * setters. Small subclasses record what the engine calls, and the tests read those records.
 */
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIGraphics.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"

#include <gtest/gtest.h>

namespace {

// A label that draws its text inset, the way padded labels do, and sees every frame the engine writes.
struct InsetLabel : UILabel {
  using UILabel::UILabel;
  std::vector<CGRect> boundsSeen;
  int frameCalls = 0;
  void setBounds(const CGRect& b) override {
    UILabel::setBounds(b);
    boundsSeen.push_back(b);
    // Takes off the 10 points that drawText insets on each side, so bounds 140 wide give a
    // preferred width of 120. It runs after the base setter, when the new bounds are in place.
    setPreferredMaxLayoutWidth(b.size.width - 20);
  }
  // Counts the call before passing it on, so a test can tell whether layout came through here or
  // through setBounds.
  void setFrame(const CGRect& f) override {
    ++frameCalls;
    UILabel::setFrame(f);
  }
  // Gives the base class a rect cut by 10 points left and right and 5 above and below: (0, 0, 140,
  // 29) becomes (10, 5, 120, 19).
  void drawText(const CGRect& rect) override {
    UILabel::drawText({rect.origin.x + 10, rect.origin.y + 5, rect.size.width - 20, rect.size.height - 10});
  }
};

// Members are made in order and released in reverse, so the environment is there before the window
// and the fixture lets go of the window first.
struct Fixture : ::testing::Test {
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<UIWindow> window = UIView::make<UIWindow>({0, 0, 200, 200});
  void SetUp() override {
    window->makeKeyAndVisible();
    // The answer is 100 x 29 whatever the text, font or limit, so any other width in a label's
    // frame comes from its constraints.
    TextMeasurer::setCurrent(std::make_shared<FixedTextMeasurer>([](const TextMeasurer::Request&) {
      return CGSize{100, 29};
    }));
  }
};

using UIDrawingTest = Fixture;

TEST_F(UIDrawingTest, EngineWritesThroughBoundsAndCenterAndDrawsAfterLayout) {
  auto label = UIView::make<InsetLabel>();
  label->frameCalls = 0;  // the frame initialiser sets the frame once, as on the platform
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setText("text measuring 100 x 29");
  window->addSubview(label);
  NSLayoutConstraint::activate({label->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                                label->topAnchor().constraintEqualTo(window->topAnchor()),
                                label->widthAnchor().constraintEqualToConstant(140)});
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(label->frameCalls, 0) << "never through the frame setter";
  ASSERT_FALSE(label->boundsSeen.empty());
  // The width is the constraint's; no constraint sets the height, so it is the measurer's 29.
  EXPECT_EQ(label->boundsSeen.back().size, CGSize(140, 29));
  EXPECT_EQ(label->preferredMaxLayoutWidth(), 120);
  ASSERT_TRUE(label->lastDrawTextRect());
  EXPECT_EQ(*label->lastDrawTextRect(), CGRect(10, 5, 120, 19)) << "the inherited drawing gets the inset rect";
  auto ops = label->lastDrawOperations();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].kind, CGContextOperation::Kind::drawText);
  EXPECT_EQ(ops[0].text, "text measuring 100 x 29");
  EXPECT_TRUE(label->layer()->contents());
  auto ring = CALayer::make();
  // Adding the ring to a layer already on show does not present it yet; the display request and
  // the turn after it must.
  label->layer()->addSublayer(ring);
  EXPECT_FALSE(ring->presentation()) << "not shown yet";
  label->setNeedsDisplay();
  env->mainRunLoop().runUntilIdle();
  EXPECT_TRUE(ring->presentation()) << "shown with its view";
}

TEST_F(UIDrawingTest, AppearanceAppliesBeforeFirstLayoutAndInstanceValuesWin) {
  // The colours are read below without running a turn, so the appearance has to be applied by the
  // time a label has joined the window.
  UIView::setAppearance<UILabel>("textColor", [](UILabel& l) { l.setTextColor(UIColor::red()); });
  auto plain = UIView::make<UILabel>();
  auto own = UIView::make<UILabel>();
  own->setTextColor(UIColor::blue());
  // The note uses the same key as the appearance and marks blue as the label's own value, which
  // red must not replace.
  own->noteAppearanceOverride("textColor");
  window->addSubview(plain);
  window->addSubview(own);
  EXPECT_EQ(plain->textColor(), UIColor::red());
  EXPECT_EQ(own->textColor(), UIColor::blue());
}

TEST_F(UIDrawingTest, ImagesByNameFromTheBundleAreCachedAndRoundTrip) {
  // Only the left column is filled, so (0, 0) is opaque red and (1, 0) stays fully transparent.
  auto dot = UIGraphicsImageRenderer({2, 2}, {1, false}).image([](CGContext& ctx) {
    ctx.setFillColor({1, 0, 0, 1});
    ctx.fill({0, 0, 1, 2});
  });
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->cgImage()->pixel(0, 0), 0xffff0000u);
  EXPECT_EQ(dot->cgImage()->pixel(1, 0), 0u);
  auto png = dot->pngData();
  ASSERT_TRUE(png);
  // Places the PNG where lookup by name will find it. The name then leaves out the folder, the
  // scale suffix and the extension.
  ASSERT_TRUE(BundleOverrides::replaceResource("Assets/Images/test-dot@2x.png", *png));
  auto named = UIImage::named("test-dot");
  ASSERT_TRUE(named);
  EXPECT_EQ(named, UIImage::named("test-dot")) << "same name, same object";
  EXPECT_EQ(named->size(), CGSize(1, 1)) << "@2x halves the points";
  EXPECT_FALSE(UIImage::named("Assets/Images/test-dot@2x.png")) << "names only, never paths";
  EXPECT_FALSE(UIImage::named("no-such-image"));
  // JPEG is lossy, so only the size is compared after the round trip, not the pixels.
  auto jpeg = dot->jpegData(0.9);
  ASSERT_TRUE(jpeg);
  auto back = UIImage::fromData(*jpeg);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), CGSize(2, 2));
  EXPECT_FALSE(UIImage::fromData(Data{1, 2, 3}));
  auto half = dot->cgImage()->cropping({0, 0, 1, 2});
  ASSERT_TRUE(half);
  EXPECT_EQ(half->width(), 1);
  EXPECT_EQ(half->pixel(0, 1), 0xffff0000u);
  EXPECT_FALSE(dot->cgImage()->cropping({5, 5, 1, 1})) << "outside the image";
  auto view = UIImageView::makeWithImage(named);
  EXPECT_EQ(view->intrinsicContentSize(), CGSize(1, 1));
  EXPECT_EQ(UIImage::systemNamed("exclamationmark.circle", 55)->renderingMode(), UIImageRenderingMode::alwaysTemplate);
  EXPECT_FALSE(UIImage::systemNamed("not.a.symbol"));
}

TEST_F(UIDrawingTest, ImageContextAndPDFContext) {
  EXPECT_FALSE(UIGraphicsGetCurrentContext()) << "nothing outside drawing";
  // Until the matching end call this context is the current one, which is why the colour and the
  // fill name no context. The image has to be taken before that call, as it is read from the
  // current context.
  UIGraphicsBeginImageContextWithOptions({10, 10}, false, 1);
  setFillColor(UIColor::green());
  UIBezierPath::ovalIn({0, 0, 10, 10})->fill();
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  ASSERT_TRUE(image);
  // The oval touches the square only at the middles of its sides, so the centre is opaque green
  // and the corner stays empty.
  EXPECT_EQ(image->cgImage()->pixel(5, 5), 0xff00ff00u);
  EXPECT_EQ(image->cgImage()->pixel(0, 0), 0u);
  EXPECT_FALSE(UIGraphicsGetCurrentContext());

  // Shared with the PDF context, which writes into it; the bytes are read after the end call, when
  // the document is complete.
  auto pdf = std::make_shared<Data>();
  UIGraphicsBeginPDFContextToData(pdf, {0, 0, 100, 50});
  UIGraphicsBeginPDFPage();
  UIBezierPath::rect({10, 10, 20, 20})->stroke();
  UIGraphicsEndPDFContext();
  ASSERT_GT(pdf->size(), 100u);
  EXPECT_EQ(std::string(pdf->begin(), pdf->begin() + 5), "%PDF-");
}

struct TraitWatcher : UIView {
  using UIView::UIView;
  std::vector<bool> hadPrevious;
  // Notes only whether there were earlier traits, which tells the first change from later ones.
  void traitCollectionDidChange(const std::optional<UITraitCollection>& previous) override {
    hadPrevious.push_back(previous.has_value());
  }
};

TEST_F(UIDrawingTest, TraitsChangeOnJoiningAWindowAndOnStyleChange) {
  auto view = UIView::make<TraitWatcher>({0, 0, 10, 10});
  auto themed = UIColor::named("vexa-backgroundColor");
  ASSERT_TRUE(themed);
  view->setBackgroundColor(themed);
  window->addSubview(view);
  EXPECT_EQ(view->hadPrevious, std::vector<bool>{false});
  auto light = view->layer()->backgroundColor();
  UIWindow::setEnvironmentStyle(UIUserInterfaceStyle::dark);
  EXPECT_EQ(view->hadPrevious, (std::vector<bool>{false, true}));
  EXPECT_NE(view->layer()->backgroundColor(), light) << "the dark variant is shown";
  // The view's own style wins over the dark environment, so the first background comes back and a
  // third change is recorded.
  view->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::light);
  EXPECT_EQ(view->layer()->backgroundColor(), light);
  view->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::light);
  EXPECT_EQ(view->hadPrevious.size(), 3u) << "an equal style changes nothing";
}

TEST_F(UIDrawingTest, BezierPathShapes) {
  // Only the top left and bottom right corners are rounded. (0.5, 0.5) lies about 13.4 from the
  // arc's centre at (10, 10), beyond the radius of 10, and so falls outside.
  auto rounded = UIBezierPath::roundedRect({0, 0, 40, 20}, UIRectCornerTopLeft | UIRectCornerBottomRight, {10, 10});
  EXPECT_EQ(rounded->bounds(), CGRect(0, 0, 40, 20));
  EXPECT_FALSE(rounded->contains({0.5, 0.5})) << "the rounded corner";
  EXPECT_TRUE(rounded->contains({39.5, 0.5})) << "a square corner";
  // With y growing downwards, a clockwise half turn from angle 0 runs from (10, 0) through (0, 10)
  // to (-10, 0), so y stays between 0 and 10.
  auto arc = UIBezierPath::arc({0, 0}, 10, 0, M_PI, /*clockwise=*/true);
  EXPECT_NEAR(arc->bounds().maxY(), 10, 1e-6);
  EXPECT_NEAR(arc->bounds().minY(), 0, 1e-6);
  // Shifts the x range from -10..10 to -5..15. The arc now begins at x = 15, where the reversed
  // path has to end.
  arc->apply(CGAffineTransform::makeTranslation(5, 0));
  EXPECT_NEAR(arc->bounds().minX(), -5, 1e-6);
  auto rev = arc->reversing();
  EXPECT_NEAR(rev->currentPoint().x, 15, 1e-6) << "the reversed path ends where the original began";
  EXPECT_TRUE(UIBezierPath::make()->isEmpty());
}

// Text half a point wide per point of its font and character; what is drawn keeps its font size.
struct FontSizeMeasurer : TextMeasurer {
  std::vector<CGFloat> drawnSizes;
  CGSize measure(const Request& r) override {
    CGFloat width = 0, height = 0;
    // Adds up the runs, each with its own font or 17 points if it has none: 20 characters at 14
    // points make 140. The width is then cut to the limit, and the height is the largest font
    // size.
    for (const auto& run : r.text->runs()) {
      const CGFloat size = fontAttribute(run.attributes).value_or(UIFont::systemFont(17)).pointSize();
      width += static_cast<CGFloat>(run.range.length) * size / 2;
      height = std::max(height, size);
    }
    return {std::min(width, r.limit.width), height};
  }
  void draw(CGContext&, const Request& r, const CGRect&, NSTextAlignment) override {
    // An empty text has no character whose attributes could be read, and it leaves no record. A
    // text without a font is recorded as 0.
    if (r.text->length() == 0) return;
    auto font = fontAttribute(r.text->attributes(0));
    drawnSizes.push_back(font ? font->pointSize() : 0);
  }
};

TEST_F(UIDrawingTest, AFieldShrinksItsTextAndItsPlaceholderToItsWidthDownToTheSmallestSize) {
  struct Case {
    const char* name;
    bool adjusts;
    bool placeholder;
    size_t characters;
    CGFloat minimum;
    CGFloat drawn;
  };
  // The field is 100 wide and a character takes half its font size. Twenty characters need 140 at
  // 14 points and fit at 10; sixty would need 3.33 points and stop at 7. A minimum of 12 stops the
  // shrinking before 10 is reached.
  const Case cases[] = {
      {"a placeholder that fits keeps its size", true, true, 10, 0, 14},
      {"a long placeholder shrinks to the width", true, true, 20, 0, 10},
      {"a long text shrinks to the width", true, false, 20, 0, 10},
      {"no further than the platform's smallest size", true, true, 60, 0, 7},
      {"nor the field's own", true, true, 20, 12, 12},
      {"a field that does not adjust keeps its size", false, true, 20, 0, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto measurer = std::make_shared<FontSizeMeasurer>();
    // A fresh measurer for each case, so the last size drawn belongs to this field.
    TextMeasurer::setCurrent(measurer);
    auto field = UIView::make<UITextField>(CGRect{0, 0, 100, 30});
    const UIFont font = UIFont::systemFont(14);
    field->setFont(font);
    field->setAdjustsFontSizeToFitWidth(c.adjusts);
    // Zero in the table leaves the field's minimum unset, so the 7 expected for sixty characters
    // comes from the platform's limit.
    if (c.minimum > 0) field->setMinimumFontSize(c.minimum);
    const std::string text(c.characters, 'x');
    if (c.placeholder)
      field->setAttributedPlaceholder(NSAttributedString(text, {{NSAttributedStringKeys::font, font}}));
    else
      field->setText(text);
    window->addSubview(field);
    env->mainRunLoop().runUntilIdle();
    ASSERT_FALSE(measurer->drawnSizes.empty());
    EXPECT_NEAR(measurer->drawnSizes.back(), c.drawn, 0.01);
    // The window lives on through the loop; an earlier field left in it could draw into the next
    // case's measurer.
    field->removeFromSuperview();
  }
}

}  // namespace
