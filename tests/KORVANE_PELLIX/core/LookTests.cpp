/*
 * Checks the shared colours, images, text styles and layout helpers against a bundle whose assets
 * and fonts can be swapped while a test runs. Each test first calls makeEnvironment() and holds
 * the result to its end. The colour tests put their overrides in place before the first read of
 * the colour concerned, because a colour once made is kept. Missing assets are judged twice, by
 * the value returned and by what the log file holds.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStackView.h"
#include "tests/KORVANE_PELLIX/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace coretest;

TEST(AppColorsTest, MadeOnceFromTheAssetsAndShared) {
  auto env = makeEnvironment();
  // The three channels differ, so a swapped one would show. This has to come before the first read
  // of the brand colour, which fixes its value.
  ASSERT_TRUE(BundleOverrides::setColorAsset("vexa-backgroundColor", 0.2, 0.4, 0.6, 1));
  // Addresses are compared, not values: an equal copy made on each call would fail.
  EXPECT_EQ(&enableTextColor(), &enableTextColor());
  EXPECT_EQ(&brandBackgroundColor(), &mainBackgroundColor());
  EXPECT_EQ(enableTextColor(), *UIColor::named("vexa-enable-textColor"));
  // Names the asset that is absent, which the equalities below could not tell.
  for (const char* name : {"vexa-disable-textColor", "vexa-highlightColor", "vexa-navBarColor", "vexa-vcCodeBgColor"})
    EXPECT_TRUE(UIColor::named(name)) << "shipped: " << name;
  EXPECT_EQ(disableTextColor(), *UIColor::named("vexa-disable-textColor"));
  EXPECT_EQ(highlightColor(), *UIColor::named("vexa-highlightColor"));
  EXPECT_EQ(navBarColor(), *UIColor::named("vexa-navBarColor"));
  EXPECT_TRUE(vcCodeBgColor());

  const CGColor brand{0.2, 0.4, 0.6, 1};
  // The band is symmetric: alpha 0.3, 0.4, full brand colour, then 0.4 and 0.3 again. Building it
  // from the overridden asset proves that the band is derived from the asset and not from
  // constants.
  const std::vector<CGColor> fade = {brand.copyWithAlpha(0.3), brand.copyWithAlpha(0.4), brand,
                                     brand.copyWithAlpha(0.4), brand.copyWithAlpha(0.3)};
  EXPECT_EQ(enabledBandColors(), fade);
  EXPECT_EQ(&backgroundFadeColors(), &enabledBandColors());
  // Five equal stops, as many as in the fade, give a flat band with no visible change along it.
  EXPECT_EQ(disabledBandColors(), std::vector<CGColor>(5, brand.copyWithAlpha(0.5)));
  EXPECT_EQ(enableGradientColors(), std::vector<CGColor>(5, enableTextColor().cgColor().copyWithAlpha(1)));
  EXPECT_EQ(disableGradientColors(), std::vector<CGColor>(5, disableTextColor().cgColor().copyWithAlpha(0.5)));

  // The asset is now red, yet the read below must still give 0.2, 0.4, 0.6; a lookup repeated on
  // each call would return red.
  ASSERT_TRUE(BundleOverrides::setColorAsset("vexa-backgroundColor", 1, 0, 0, 1));
  EXPECT_EQ(mainBackgroundColor().cgColor(), brand) << "kept for the process";
}

TEST(AppColorsTest, AMissingAssetIsReportedNotFatalAndTheOptionalOneIsNothing) {
  auto env = makeEnvironment();
  // Both assets go before any read, since a colour already made would hide the loss.
  ASSERT_TRUE(BundleOverrides::removeAsset(AssetKind::color, "vexa-vcCodeBgColor"));
  ASSERT_TRUE(BundleOverrides::removeAsset(AssetKind::color, "vexa-enable-textColor"));
  // The optional colour has no substitute and comes back empty, while the text colour falls back
  // to black so that callers still get a usable reference.
  EXPECT_FALSE(vcCodeBgColor());
  EXPECT_EQ(enableTextColor(), UIColor::black());
  // Matched as a substring, so whatever the log writes around the message does not matter.
  EXPECT_NE(logFileContents().find("[ERROR] KORVANE_PELLIX/AppColors-missing colour asset vexa-enable-textColor"),
            std::string::npos);
}

TEST(AppImagesTest, EveryNamedImageShipsAndSharedOnesAreMadeOnce) {
  auto env = makeEnvironment();
  // get() compares the image objects themselves: the two accessors must hand out one image, not
  // two loaded from the same asset.
  EXPECT_EQ(certificateBlueImage().get(), certificateImage().get());
  EXPECT_EQ(certRsspBlueImage().get(), remoteCredentialIcon().get());
  EXPECT_EQ(certificateSimImage().get(), simCredentialIcon().get());
  // Taking addresses works because the accessors return references; the dereference then tests
  // that each holder is not empty.
  for (const auto* image : {&certificateBlueImage(), &certRsspBlueImage(), &certificateSimImage(), &logoTopImage(),
                            &logoMidImage(), &logoBottomImage()})
    EXPECT_TRUE(*image);
  // These strings are lookup keys and must match the assets letter for letter, unusual spellings
  // included.
  const char* named[] = {"SpinIndicator",
                         "result-success",
                         "result-failed",
                         "right-chevron-enable",
                         "right-chevron-disable",
                         "checked-enable",
                         "pin-clear",
                         "down_right_button",
                         "BiometricsID",
                         "face-regconize",
                         "approve-enable",
                         "approve-disbale",
                         "timedout",
                         "sort-enable",
                         "report_trans",
                         "camera-plus",
                         "slide-right-arrow-temp",
                         "plus-enable",
                         "save-enable",
                         "dropdown",
                         "hideArrow",
                         "scan-failure",
                         "pay",
                         "doccard",
                         "nfc-passport",
                         "ic-logout"};
  for (const char* name : named) EXPECT_TRUE(editionImage(name)) << name;
  EXPECT_FALSE(editionImage("no-such-image"));
  // Comes after the unknown name, so it also shows that asking editionImage for an absent image
  // leaves no such message.
  EXPECT_EQ(logFileContents().find("missing image asset"), std::string::npos);
}

TEST(TextStylesTest, AttributedTextsAndThePinResultStyle) {
  auto env = makeEnvironment();
  const std::pair<NSAttributedString, AppFontKind> cases[] = {{regularAttributedText("họ tên"), AppFontKind::regular},
                                                              {mediumAttributedText("họ tên"), AppFontKind::medium}};
  for (const auto& [text, kind] : cases) {
    // Upper-casing has to cover ọ and ê, which an ASCII-only conversion would leave small, and a
    // space is added at the end.
    EXPECT_EQ(text.string(), "HỌ TÊN ");
    auto attributes = text.attributes(0);
    EXPECT_EQ(fontAttribute(attributes), std::optional<UIFont>(appFont(kind, 14)));
    EXPECT_EQ(fontAttribute(attributes)->pointSize(), 14);
    EXPECT_EQ(colorAttribute(attributes, NSAttributedStringKeys::foregroundColor), enableTextColor());
    auto paragraph = paragraphAttribute(attributes);
    // Fatal, because the next lines dereference the paragraph style.
    ASSERT_TRUE(paragraph);
    EXPECT_EQ(paragraph->alignment, NSTextAlignment::left);
    EXPECT_EQ(paragraph->lineSpacing, 4);
  }
  // Without this, both kinds could resolve to one font and the loop above would still pass.
  EXPECT_EQ(appFont(AppFontKind::medium, 14).weight(), UIFontWeight::medium);

  // The installed state is set through a static call and not on one font, so it is put back right
  // after the fallback has been seen.
  UIFont::setFontInstalled("Roboto-Regular", false);
  EXPECT_EQ(appFont(AppFontKind::regular, 10), UIFont::systemFont(10, UIFontWeight::regular)) << "the fallback";
  UIFont::setFontInstalled("Roboto-Regular", true);

  auto label = UIView::make<UILabel>();
  // Red first, so that the clear colour expected below can only come from the style.
  label->setShadowColor(UIColor::red());
  applyPinResultStyle(*label);
  EXPECT_EQ(label->font(), appFont(AppFontKind::regular, 10));
  EXPECT_EQ(label->shadowColor(), std::optional<UIColor>(UIColor::clear()));
  EXPECT_EQ(label->shadowOffset().width, 0);
  EXPECT_EQ(label->shadowOffset().height, 0);
}

TEST(ViewHelpersTest, PinsHorizontallyAndRemovesArrangedNeighbours) {
  auto env = makeEnvironment();
  auto parent = UIView::make<UIView>(CGRect{{0, 0}, {300, 200}});
  auto pinned = UIView::make<UIView>();
  auto other = UIView::make<UIView>(CGRect{{20, 10}, {100, 40}});
  parent->addSubview(pinned);
  parent->addSubview(other);
  // Both views must already share a parent, because the constraints are looked for on that parent.
  pinHorizontallyTo(*pinned, *other);
  // Left on, the view's frame would be turned into constraints that compete with the pinned ones.
  EXPECT_FALSE(pinned->translatesAutoresizingMaskIntoConstraints());
  std::set<NSLayoutAttribute> attributes;
  for (const auto& constraint : parent->constraints()) {
    EXPECT_EQ(constraint->firstItem(), pinned);
    EXPECT_EQ(constraint->secondItem(), other);
    EXPECT_EQ(constraint->relation(), NSLayoutRelation::equal);
    EXPECT_EQ(constraint->firstAttribute(), constraint->secondAttribute());
    attributes.insert(constraint->firstAttribute());
  }
  // The set ignores the order of creation, and comparing it whole keeps an empty constraint list
  // from passing.
  EXPECT_EQ(attributes, (std::set<NSLayoutAttribute>{NSLayoutAttribute::leading, NSLayoutAttribute::trailing,
                                                     NSLayoutAttribute::centerX}));

  auto stack = UIView::make<UIStackView>();
  // Keeps the views alive after the stack drops them, so they can still be examined.
  std::vector<std::shared_ptr<UIView>> rows;
  for (int i = 0; i < 5; ++i) {
    rows.push_back(UIView::make<UIView>());
    stack->addArrangedSubview(rows.back());
  }
  removeArrangedNeighbours(rows[2], *stack);
  EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{rows[0], rows[2], rows[4]}));
  // The neighbour leaves the view tree too; merely un-arranging it would keep it as a subview.
  EXPECT_FALSE(rows[1]->superview());
  // Neighbours are taken from the current order: with 0, 2, 4 left, the first row has none before
  // it and loses row 2.
  removeArrangedNeighbours(rows[0], *stack);
  EXPECT_EQ(stack->arrangedSubviews(), (std::vector<std::shared_ptr<UIView>>{rows[0], rows[4]}))
      << "only the one after";
  // Row 3 went with the first call, so it has no position and therefore no neighbours.
  removeArrangedNeighbours(rows[3], *stack);
  EXPECT_EQ(stack->arrangedSubviews().size(), 2u) << "not arranged: nothing";
}

}  // namespace
