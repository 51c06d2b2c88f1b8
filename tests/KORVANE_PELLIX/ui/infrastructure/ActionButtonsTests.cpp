/*
 * Hosts the application's buttons, fields and panels on a test screen, changes their properties
 * and compares the resulting colours, images, frames and animations with fixed expectations. The
 * controls take their looks in a set-up call or a layout pass, so each test sets properties first,
 * runs the pass, and only then reads. Touches, fades and scrolling text move on the driver's
 * clock, which advances only by the amounts given. One test builds controls from interface files
 * to check the looks they load with, and the last repeats layout to show that the controls stop
 * changing.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomThumbView.h"
#include "KORVANE_PELLIX/ui/infrastructure/PasscodeSignButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/PhoneTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/RecoveryCodeTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultPinLabel.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/VerifyCodeView.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include "platform/foundation/StandardStreams.h"
#include "platform/quartzcore/CAGradientLayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Returns the gradient's colours, or an empty list when the view's layer is not a gradient, so a
// missing band fails the comparison instead of crashing.
std::vector<CGColor> band(const UIView& view) {
  auto* gradient = dynamic_cast<CAGradientLayer*>(view.layer().get());
  return gradient ? gradient->colors() : std::vector<CGColor>{};
}

TEST(ActionButtonTest, LooksFollowTheStateAtTheNextSetUp) {
  HostedHarness host;
  auto button = UIView::make<ContinueButton>();
  button->label->setText("Continue");
  host.screen->host(button, {20, 100, 300, 35});
  auto reload = UIView::make<UIReloadButton>();
  reload->label->setText("Resend");
  host.screen->host(reload, {20, 200, 200, 35});
  auto custom = UIImage::named("send-message-enabled");
  const struct {
    const char* name;
    bool enabled;
    bool isContinue;
    std::vector<CGColor> band;
    std::shared_ptr<UIImage> right;
    CGFloat rightSide;
    UIColor color;
  } continueCases[] = {
      {"enabled", true, true, enabledBandColors(), editionImage("right-chevron-enable"), 20, enableTextColor()},
      {"disabled", false, true, disabledBandColors(), editionImage("right-chevron-disable"), 20, disableTextColor()},
      {"own images", true, false, enabledBandColors(), custom, 25, enableTextColor()},
  };
  // One button goes through every row in turn, so a row also proves that the look left by the row
  // before it is replaced.
  for (const auto& c : continueCases) {
    SCOPED_TRACE(c.name);
    button->setEnabled(c.enabled);
    button->isContinue = c.isContinue;
    // Set in every row, yet expected only where `isContinue` is false; the other rows must ignore
    // it and show the edition's chevrons.
    button->right_image_enable = custom;
    button->setupView();
    host.layout();
    EXPECT_EQ(band(*button), c.band);
    // A null expected image would equal a null shown image, so a name that fails to load has to
    // stop the test here.
    ASSERT_TRUE(c.right);
    EXPECT_EQ(button->rightImage->image(), c.right);
    EXPECT_EQ(button->rightImage->frame().size, (CGSize{c.rightSide, c.rightSide}));
    EXPECT_EQ(button->label->textColor(), c.color);
    EXPECT_EQ(button->layer()->borderColor(), c.color.cgColor());
  }
  EXPECT_EQ(button->frame().size.height, 35);
  // Half of the height: 35 / 2 = 17.5.
  EXPECT_EQ(button->layer()->cornerRadius(), 17.5);
  EXPECT_EQ(button->leftImage->frame().size, (CGSize{28, 28}));
  // The fallback "x" makes an absent title fail too: the title must be present and empty.
  EXPECT_FALSE(button->currentTitle().value_or("x").size()) << "the platform title is emptied";

  const struct {
    bool isSendOTP, enabled;
    const char* image;
    std::vector<CGColor> band;
    UIColor color;
  } reloadCases[] = {
      {true, true, "send-message-enabled", enabledBandColors(), enableTextColor()},
      {true, false, "send-message-disabled", disabledBandColors(), disableTextColor()},
      {false, true, "reload-enable", enabledBandColors(), enableTextColor()},
      {false, false, "reload-disable", disabledBandColors(), disableTextColor()},
  };
  // `isSendOTP` chooses the pair of images and the enabled state chooses one of the pair, together
  // with the band and the text colour.
  for (const auto& c : reloadCases) {
    SCOPED_TRACE(c.image);
    reload->isSendOTP = c.isSendOTP;
    reload->setEnabled(c.enabled);
    // Unlike the continue button above, this one gets no set-up call here; marking it for layout
    // is enough to refresh its look.
    reload->setNeedsLayout();
    host.layout();
    EXPECT_EQ(reload->imgResend->image(), UIImage::named(c.image));
    EXPECT_EQ(band(*reload), c.band);
    EXPECT_EQ(reload->label->textColor(), c.color);
    EXPECT_EQ(reload->layer()->borderColor(), c.color.cgColor());
  }
  // In a button 200 wide and 35 high, the 25-point image keeps 10 points from the right edge (200
  // - 10 - 25 = 165) and is centred vertically ((35 - 25) / 2 = 5).
  EXPECT_EQ(reload->imgResend->frame(), (CGRect{165, 5, 25, 25}));
  EXPECT_EQ(reload->progressBar->frame(), (CGRect{165, 5, 25, 25})) << "where the image sits";
  // With the label hidden the progress bar moves to the middle: (200 - 25) / 2 = 87.5.
  reload->label->setHidden(true);
  reload->setNeedsLayout();
  host.layout();
  EXPECT_EQ(reload->progressBar->frame(), (CGRect{87.5, 5, 25, 25})) << "centred without text";
}

TEST(ActionButtonTest, HoldingFadesWithinAQuarterSecondAndLongTitlesScroll) {
  HostedHarness host;
  // Every character is 10 points wide.
  TextMeasurer::setCurrent(std::make_shared<FixedTextMeasurer>([](const TextMeasurer::Request& request) {
    return CGSize{10.0 * double(request.text->string().size()), 16};
  }));
  auto button = UIView::make<ContinueButton>();
  button->label->setText("Continue");
  host.screen->host(button, {20, 100, 200, 35});
  host.layout();
  auto& driver = host.harness.driver();

  // Touches are given in window coordinates, so the centre of the 200 by 35 button is converted
  // from its own space first.
  const CGPoint middle = button->convertPointTo({100, 17}, nullptr);
  driver.touchDown(middle);
  EXPECT_TRUE(button->isHighlighted());
  driver.advance(0.1);
  // The presentation layer holds the value on screen during an animation, while the model layer
  // would already report the final one.
  const double fading = button->layer()->presentationNow()->opacity();
  EXPECT_LT(fading, 1);
  EXPECT_GT(fading, 0.5);
  // Together with the 0.1 above this makes 0.26 seconds, just past the quarter second, so the fade
  // must have reached exactly 0.5.
  driver.advance(0.16);
  EXPECT_DOUBLE_EQ(button->layer()->presentationNow()->opacity(), 0.5);
  EXPECT_EQ(button->backgroundColor(), enableTextColor());
  driver.touchUp(middle);
  driver.advance(0.26);
  EXPECT_DOUBLE_EQ(button->layer()->presentationNow()->opacity(), 1);
  EXPECT_EQ(button->backgroundColor(), UIColor::clear());

  // 110 points between the columns: a short title stands, a long one runs at 35 points a second.
  EXPECT_EQ(button->label->frame().size.width, 110);
  // "Continue" measures 8 x 10 = 80 points and fits in the 110, so no scrolling animation exists.
  EXPECT_FALSE(button->label->sublabel()->layer()->animation("position"));
  // Thirty characters measure 300 points, well over the 110 available, so the label has to scroll.
  button->label->setText(std::string(30, 'w'));
  driver.advance(0.5);
  auto run = button->label->sublabel()->layer()->animation("position");
  ASSERT_TRUE(run);
  EXPECT_EQ(button->label->speed(), MarqueeLabel::SpeedLimit::rate(35));
  EXPECT_EQ(button->label->trailingBuffer(), 50);
  EXPECT_EQ(button->label->animationDelay(), 0);
}

// The expected numbers all follow from half the key's height. For the 60-point key that half is
// 30: the radius is 30, the border 30 x 0.05 = 1.5, and the icon 30 x 1.1 = 33, centred at (60 -
// 33) / 2 = 13.5. For the 80-point key the digit's font size is 40.
TEST(ActionButtonTest, PasscodeKeysAreSizedFromHalfTheirHeight) {
  HostedHarness host;
  auto key = UIView::make<PasscodeSignButton>();
  key->iconView->setImage(UIImage::named("reload-enable"));
  host.screen->host(key, {20, 100, 60, 60});
  auto digit = UIView::make<PasscodeSignButton>();
  digit->label->setText("7");
  host.screen->host(digit, {100, 100, 80, 80});
  host.layout();
  host.layout();
  EXPECT_EQ(key->layer()->cornerRadius(), 30);
  EXPECT_DOUBLE_EQ(key->layer()->borderWidth(), 1.5);
  EXPECT_EQ(key->iconView->frame(), (CGRect{13.5, 13.5, 33, 33}));
  EXPECT_EQ(band(*key), enabledBandColors());
  EXPECT_EQ(digit->label->frame(), (CGRect{0, 0, 80, 80}));
  EXPECT_EQ(digit->label->font(), appFont(AppFontKind::medium, 40));
  // The icon view must be out of the view tree, not merely hidden.
  EXPECT_EQ(digit->iconView->superview(), nullptr) << "a key without an image shows no icon";

  auto& driver = host.harness.driver();
  const CGPoint middle = key->convertPointTo({30, 30}, nullptr);
  driver.touchDown(middle);
  // The clock is not advanced between touch and check, so a passcode key changes colour at once
  // where the continue button fades.
  EXPECT_EQ(key->backgroundColor(), highlightColor());
  driver.touchUp(middle);
  EXPECT_EQ(key->backgroundColor(), mainBackgroundColor());
}

TEST(ActionButtonTest, FromInterfaceFilesTheButtonsTakeTheirFileLooks) {
  HostedHarness host;
  // The third argument adds an attribute to the interface file's object, which is how the flag is
  // already set when the button is handed back.
  auto reload = fromInterfaceFile<UIReloadButton>("UIReloadButton", R"(isSendOTP="YES")");
  ASSERT_TRUE(reload);
  EXPECT_TRUE(reload->isSendOTP);
  EXPECT_FALSE(reload->isEnabled()) << "idle only once a countdown has ended or the screen enables it";
  EXPECT_TRUE(reload->progressBar->isHidden());
  EXPECT_EQ(reload->frame(), (CGRect{0, 0, 200, 35}));
  EXPECT_EQ(reload->layer()->cornerRadius(), 17.5);
  EXPECT_EQ(reload->layer()->borderWidth(), 1);
  EXPECT_EQ(reload->numberDelay->font(), appFont(AppFontKind::regular, 10));

  auto button = fromInterfaceFile<ContinueButton>("ContinueButton");
  ASSERT_TRUE(button);
  EXPECT_EQ(button->label->textAlignment(), NSTextAlignment::center);
  EXPECT_EQ(button->backgroundColor(), UIColor::clear());
  EXPECT_EQ(button->leftImage->contentMode(), UIViewContentMode::scaleAspectFit);
  EXPECT_TRUE(button->rightView->clipsToBounds());

  auto key = fromInterfaceFile<PasscodeSignButton>("PasscodeSignButton");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->backgroundColor(), mainBackgroundColor());
}

TEST(ActionButtonTest, PanelsAndThumbsTakeTheirLooks) {
  HostedHarness host;
  auto panel = UIView::make<VerifyCodeView>();
  host.screen->host(panel, {20, 100, 200, 60});
  auto thumb = UIView::make<CustomThumbView>();
  host.screen->host(thumb, {20, 200, 40, 40});
  // The thumb is 40 points wide but its image is expected at 25, twice this radius: the image
  // takes its size from the corner radius, not from the bounds.
  thumb->layer()->setCornerRadius(12.5);
  thumb->setClipsToBounds(true);
  // Asks for a layout pass after the radius changes, so the image is sized from the new value.
  thumb->setNeedsLayout();
  host.layout();
  // Five equal stops make the panel's gradient look like one flat colour at 0.9 opacity.
  EXPECT_EQ(band(*panel), std::vector<CGColor>(5, mainBackgroundColor().withAlphaComponent(0.9).cgColor()));
  EXPECT_EQ(thumb->thumbImageView->frame(), (CGRect{0, 0, 25, 25}));
  EXPECT_EQ(thumb->thumbImageView->layer()->cornerRadius(), 12.5);
  EXPECT_TRUE(thumb->thumbImageView->clipsToBounds());
}

TEST(ActionButtonTest, EveryControlSettlesInOnePassAndAddsNoConstraintsLater) {
  HostedHarness host;
  // Capturing starts before any control exists, so layout complaints from creation and the first
  // passes are caught too.
  StandardStreams::Capture errors(StandardStreams::Stream::error);
  auto continueButton = UIView::make<ContinueButton>();
  continueButton->label->setText("Continue");
  host.screen->host(continueButton, {20, 40, 300, 35});
  auto key = UIView::make<PasscodeSignButton>();
  key->iconView->setImage(UIImage::named("reload-enable"));
  key->label->setText("1");
  host.screen->host(key, {20, 90, 60, 60});
  auto reload = UIView::make<UIReloadButton>();
  reload->label->setText("Resend");
  host.screen->host(reload, {100, 90, 200, 35});
  // The order matters: the text field at index 2 is cast to its own type below, and a static cast
  // does not check it.
  const std::vector<std::shared_ptr<UIView>> others = {
      UIView::make<VerifyCodeView>(),        UIView::make<CustomThumbView>(), UIView::make<CustomTextField>(),
      UIView::make<RecoveryCodeTextField>(), UIView::make<CircleTextField>(), UIView::make<PhoneTextField>(),
      UIView::make<ResultPinLabel>()};
  std::static_pointer_cast<CustomTextField>(others[2])->isOTP = true;
  // Lays the views out three to a row; index 4, for example, lands at x = 20 + 1 x 110 = 130 and y
  // = 170 + 1 x 50 = 220.
  for (size_t i = 0; i < others.size(); ++i)
    host.screen->host(others[i], {20 + CGFloat(i % 3) * 110, 170 + CGFloat(i / 3) * 50, 100, 40});
  host.layout();
  host.layout();
  // The baseline is taken only after the first passes, because controls may add their constraints
  // while settling.
  const size_t settled = constraintCount(*host.screen->view());
  // Each round marks the whole tree and lays it out again, so a control that adds even one
  // constraint per pass would end ten above the baseline.
  for (int pass = 0; pass < 10; ++pass) {
    markAll(*host.screen->view());
    host.layout();
  }
  EXPECT_EQ(constraintCount(*host.screen->view()), settled);
  const std::string written = errors.stop();
  EXPECT_EQ(written.find("layout feedback loop"), std::string::npos) << written;
  EXPECT_EQ(written.find("Unable to simultaneously satisfy"), std::string::npos) << written;
}

}  // namespace
