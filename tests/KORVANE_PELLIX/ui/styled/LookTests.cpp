/*
 * Runs the registered view classes through creation, layout and drawing to catch problems they
 * share. One list of names feeds two tests: the first lays all the views out together and repeats
 * the pass, watching the constraint count and the error stream, and the second loads them singly
 * from interface text. The last test builds a small panel, renders the window and samples pixels,
 * using helpers that undo premultiplied alpha and allow small differences. A new class has to be
 * registered under its name before it can join the list.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/foundation/StandardStreams.h"
#include "platform/quartzcore/CGImage.h"
#include "platform/render/LayerRenderer.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every view class of the application's look, by its registered name.
const char* const kClasses[] = {
    // Screen infrastructure.
    "UILabelPadding_Right", "VerticalAlignLabel", "SingleLeftLabelCell",
    // Panels.
    "GradientView", "CustomUIView", "InboxView", "SupportView", "Shadow_UIView", "BottomUIView", "UIViewSafeArea",
    "CustomUIScrollView", "PlaceView", "UICustomTextView",
    // Padded labels and badges.
    "UILabelPadding", "UILabel_InPlace_Button", "UILabelPadding_Setting", "UILabelPadding_Not_Trans",
    "UILabelPadding_Center", "UILabelPadding_Center_NoBold", "UsernameLabel", "UILabelPadding_Center_Result",
    "UILabel_message_otp", "UILabelCell", "UILabel_title_form", "UILabel_Result", "UILabel_Errors",
    "UILabel_Pin_Result", "UILabel_Button_Home", "UILabel_email_alignmentRight",
    "UILabel_left_padding_right_on_stackView", "UILabel_right_padding_left_on_stackView", "UILabelPadding_Left",
    "UILabelPadding_Left_2", "UILabel_padding_push_vc", "inbox_left_label", "orderlist_left_label", "inbox_right_label",
    "orderlist_right_label", "UILabel_support_info_top", "UILabel_support_info_bot", "InsetLabel",
    "numberTransactionPadding", "ToastMessage", "UILabelPadding_Main", "UILabelBottomLineTitleMain",
    "UILabelPadding_inVertical_top", "UILabelPadding_inVertical_bot", "UILabel_table_list_left",
    "UILabel_table_list_right", "LeftCellLabel", "RightCellLabel", "MessageCustomLabel", "label_checked",
    "UILabel_Cancel", "NumberTransactionLabel", "number_transaction_label", "LabelFirstBaseLine_Left",
    "LabelFirstBaseLine_Right", "LabelCertInfoInButton",
    // Logo and icon views.
    "TransactionLogoImage", "TransactionCenterLogoImage", "UILogoImage", "UILogoImage2", "UILogoImage_center_home",
    "UILogoImage_List", "RightChevron", "UIImageViewBottomView", "UIImageView_Certificate", "UIImageView_Reload",
    "UIImageView_Result", "BiometricsUIImageView",
    // Bordered, gradient and progress views; lines.
    "BorderUIView", "LineView", "CustomTableView", "GradientBlurView", "CircularProgressView", "ProgressBarHandle",
    "horizontalLine", "bottomLine", "ShadowUIView_Table"};

TEST(LookTest, EveryClassSettlesItsLookInOnePassAndAddsNothingLater) {
  HostedHarness host;
  // Starts before any view is made, so messages from creation and from the first pass are caught
  // as well.
  StandardStreams::Capture errors(StandardStreams::Stream::error);
  int row = 0;
  for (const char* name : kClasses) {
    SCOPED_TRACE(name);
    auto view = makeRegistered<UIView>(name);
    ASSERT_TRUE(view);
    // Gives labels something to measure, so their padding and text size take part in the layout.
    if (auto label = std::dynamic_pointer_cast<UILabel>(view)) label->setText("12");
    const std::string cls = name;
    // These two set their own width and height; a fixed 120 × 28 on top of that would contradict
    // them.
    const bool sizesItself = cls == "TransactionLogoImage" || cls == "TransactionCenterLogoImage";
    // Three columns 130 apart and rows 30 apart hold views of 120 × 28 without overlap. The fifth
    // view, with row at 4, lands in column 1 of the second line, at (130, 70).
    host.screen->host(view, {CGFloat(row % 3) * 130, 40 + CGFloat(row / 3) * 30, 120, 28}, !sizesItself);
    ++row;
  }
  host.layout();
  // The baseline is taken after the first pass, because views may add their constraints during it.
  // Growth from here on means that a view adds them again at each layout.
  const size_t afterFirst = constraintCount(*host.screen->view());
  for (int pass = 0; pass < 10; ++pass) {
    // Without marking the tree again, the following passes would have nothing to lay out and the
    // count would prove little.
    markAll(*host.screen->view());
    host.layout();
  }
  EXPECT_EQ(constraintCount(*host.screen->view()), afterFirst);
  // Ends the capture before the checks, which then search the collected text for the two layout
  // complaints and print it all on failure.
  const std::string written = errors.stop();
  EXPECT_EQ(written.find("layout feedback loop"), std::string::npos) << written;
  EXPECT_EQ(written.find("Unable to simultaneously satisfy"), std::string::npos) << written;
}

TEST(LookTest, EveryClassLoadsFromAnInterfaceFileUnderItsOwnName) {
  HostedHarness host;
  for (const char* name : kClasses) {
    auto view = fromInterfaceFile<UIView>(name, R"(frame="0 0 120 28")");
    ASSERT_TRUE(view) << name;
    // Guards against a name that resolves to a base class: the view would load, but under another
    // name.
    EXPECT_EQ(view->className(), name);
    EXPECT_TRUE(UIClassRegistry::shared().isSubclass(name, "UIView")) << name;
  }
}

// Straight 8-bit channels of a premultiplied ARGB pixel.
struct RGB {
  int r, g, b;
};
// Colour channels are stored multiplied by alpha, so they are divided by it again: a stored 64 at
// alpha 128 gives 64 × 255 / 128 = 127.5, rounded to 128. A fully transparent pixel has no colour
// to recover and would divide by zero, so it counts as black.
RGB channels(uint32_t argb) {
  int a = int(argb >> 24);
  if (a == 0) return {0, 0, 0};
  // Masks the lowest byte itself, so the caller just shifts the wanted channel down.
  auto un = [a](uint32_t c) { return int(std::lround(double(c & 0xff) * 255.0 / a)); };
  return {un(argb >> 16), un(argb >> 8), un(argb)};
}
// Scales the colour's 0 to 1 components to 0 to 255 and allows 3 steps per channel, which absorbs
// rounding in blending. Alpha is not compared.
bool near(RGB pixel, const CGColor& color) {
  return std::abs(pixel.r - int(std::lround(color.red * 255))) <= 3 &&
         std::abs(pixel.g - int(std::lround(color.green * 255))) <= 3 &&
         std::abs(pixel.b - int(std::lround(color.blue * 255))) <= 3;
}

TEST(LookTest, APanelWithLabelsAndAGradientRenders) {
  HostedHarness host;
  auto panel = fromInterfaceFile<UIView>("SupportView");
  auto band = makeRegistered<UILabel>("UILabelPadding_Main");
  auto message = makeRegistered<UILabel>("UILabelPadding_Center");
  auto gradient = UIView::make<GradientView>();
  band->setText("Certificate information");
  message->setText("Your request was approved");
  gradient->setStartColor(UIColor::red());
  gradient->setEndColor(UIColor::blue());
  host.screen->host(panel, {20, 100, 350, 300});
  // The frames are relative to the panel and leave gaps of 10 points between the views; the pixel
  // checks below rely on these gaps.
  for (auto& [view, frame] : std::vector<std::pair<std::shared_ptr<UIView>, CGRect>>{
           {band, {10, 10, 330, 40}}, {message, {10, 60, 330, 60}}, {gradient, {10, 140, 330, 140}}}) {
    // Comes before activation, since constraints between two views need a common ancestor.
    panel->addSubview(view);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({view->leadingAnchor().constraintEqualTo(panel->leadingAnchor(), frame.origin.x),
                                  view->topAnchor().constraintEqualTo(panel->topAnchor(), frame.origin.y),
                                  view->widthAnchor().constraintEqualToConstant(frame.size.width),
                                  view->heightAnchor().constraintEqualToConstant(frame.size.height)});
  }
  host.layout();
  const auto file = host.harness.env().containerPath() / "look.png";
  ASSERT_TRUE(LayerRenderer::screenshot(*host.harness.window(), file));
  EXPECT_GT(std::filesystem::file_size(file), 0u);

  // A second rendering, kept in memory, for reading pixels. The points below serve directly as
  // pixel positions, so the image must have one pixel per point.
  auto image = LayerRenderer::snapshot(*host.harness.window());
  ASSERT_TRUE(image);
  // Panel at (20, 100): the band's ground is the enable colour, the panel's the brand colour,
  // the gradient runs from red at its top to blue at its bottom.
  EXPECT_TRUE(near(channels(image->pixel(20 + 15, 100 + 12)), enableTextColor().cgColor()));
  // Sampled 5 points from the panel's left edge, where the children start at 10, and at 130,
  // between the message ending at 120 and the gradient starting at 140.
  EXPECT_TRUE(near(channels(image->pixel(20 + 5, 100 + 130)), mainBackgroundColor().cgColor()));
  // Two points inside the gradient's upper and lower ends, at 140 and 280. The comparison asks
  // which colour dominates, not for pure red or blue.
  RGB top = channels(image->pixel(20 + 170, 100 + 142)), bottom = channels(image->pixel(20 + 170, 100 + 278));
  EXPECT_GT(top.r, top.b);
  EXPECT_GT(bottom.b, bottom.r);
  // Some pixels of the band differ from its ground: its text was drawn.
  int textPixels = 0;
  // Row 30 is the middle of the band, which runs from 10 to 50, so it crosses the letters.
  for (int x = 30; x < 300; ++x)
    if (!near(channels(image->pixel(20 + x, 100 + 30)), enableTextColor().cgColor())) ++textPixels;
  // The margin of ten keeps a few stray pixels from passing as text.
  EXPECT_GT(textPixels, 10);
}

}  // namespace
