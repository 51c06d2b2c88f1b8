#include "KORVANE_PELLIX/approval/IconImage.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIImage.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"

#include <filesystem>

namespace {

class TransactionViewImagesTest : public TransactionViewTest {
 protected:
  void SetUp() override {
    TransactionViewTest::SetUp();
    png = *UIImage::named("refresh")->pngData();
  }

  std::string served(const std::string& path, const Data& bytes) {
    harness.service().addPage(path, 200, "image/png", std::string(bytes.begin(), bytes.end()));
    return harness.service().origin() + path;
  }

  /// The reads of a page over either port.
  size_t reads(const std::string& path) { return harness.service().requests(path).size(); }

  /// Whether the logo, the background and the icon show an image read from the request (the
  /// defaults are named images of the assets), after the layout passes a person's screen goes
  /// through.
  std::vector<bool> loaded(TransactionView& approval) {
    for (int pass = 0; pass < 2; ++pass) {
      approval.view()->setNeedsLayout();
      harness.driver().layout();
    }
    auto read = [](auto view) { return view && view->image() && view->image()->name().empty(); };
    return {read(approval.img_logo.lock()), read(approval.img_backgound.lock()), read(approval.icon_cert.lock())};
  }

  std::shared_ptr<TransactionView> openWith(const std::string& image) {
    standin::RequestSpec spec;
    spec.details = {{"scaIdentity", "Relying party portal"},
                    {"confirmationPolicy", "TAP"},
                    {"logoURI", image},
                    {"bgImageURI", image},
                    {"rpIconURI", image}};
    return open(createRequest(spec));
  }

  Data png;
};

TEST_F(TransactionViewImagesTest, HeaderImagesComeFromBase64OrAnHttpsPageWithinTheCaps) {
  const std::vector<bool> all{true, true, true}, none{false, false, false};
  // A real image in the container, and one over the reader's cap but under the platform's.
  const auto file = Environment::current().containerPath() / "Documents" / "rp.png";
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(writeFileAtomically(file, png, 0600, nullptr));
  Data oversized = png;
  oversized.resize(3u << 20, 0);
  ASSERT_TRUE(UIImage::fromData(oversized)) << "the oversized page must still be an image";
  harness.service().addPage("/images/plain.png", 200, "image/png", std::string(png.begin(), png.end()));

  struct Case {
    const char* name;
    std::string image;
    std::string page;  // the page the case would read, "" for none
    size_t reads;
    std::vector<bool> shown;
  };
  const Case cases[] = {
      {"Base64", base64EncodedString(png), "", 0, all},
      // Every view and the type's icon share one read.
      {"https", served("/images/rp.png", png), "/images/rp.png", 1, all},
      // An address whose characters also decode as Base64 (not to an image) is still read.
      {"https looking like Base64", served("/images/QUJDRA.png", png), "/images/QUJDRA.png", 1, all},
      {"http", harness.service().plainOrigin() + "/images/plain.png", "/images/plain.png", 0, none},
      {"file", "file://" + file.string(), "", 0, none},
      {"3 MiB", served("/images/large.png", oversized), "/images/large.png", 1, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t journalled = harness.service().requests().size();
    auto approval = openWith(c.image);
    // The service has the request before the client has the reply: wait for the read itself to
    // end, as a second caller shares it, image or not.
    auto over = std::make_shared<bool>(false);
    readImage(c.image, [over](std::shared_ptr<UIImage>) { *over = true; });
    ASSERT_TRUE(harness.runUntil([&] { return *over; }));
    harness.driver().runUntilIdle();
    EXPECT_EQ(loaded(*approval), c.shown);
    if (!c.page.empty()) {
      EXPECT_EQ(reads(c.page), c.reads);
    }
    const auto journal = harness.service().requests();
    for (size_t i = journalled; i < journal.size(); ++i)
      EXPECT_TRUE(journal[i].path.rfind("/images/", 0) != 0 || journal[i].path == c.page) << journal[i].path;
    approval->goBack();
    harness.driver().runUntilIdle();
  }
}

TEST_F(TransactionViewImagesTest, AHeldImageLeavesTheScreenWorkingAndOneHeldPastTheTimeOutGivesNone) {
  // Released in time: the screen is laid out and counting meanwhile, the image follows.
  const auto address = served("/images/held.png", png);
  fault("/images/held.png", standin::FaultAction::hold());
  auto approval = openWith(address);
  ASSERT_TRUE(harness.runUntil([&] { return harness.service().heldCount() == 1; }));
  EXPECT_TRUE(shown(approval->lbl_scaIdent));
  EXPECT_TRUE(shown(approval->btn_confirm));
  EXPECT_TRUE(approval->timer.isValid());
  harness.advance(kImageReadTimeout - 2);  // the opening took one second of it
  harness.driver().runUntilIdle();
  EXPECT_EQ(loaded(*approval), (std::vector<bool>{false, false, false}));
  harness.service().releaseHeld();
  ASSERT_TRUE(harness.runUntil([&] { return loaded(*approval) == std::vector<bool>{true, true, true}; }));
  approval->goBack();
  harness.driver().runUntilIdle();

  // Held past the time-out on the clock: nothing, also when the reply comes after all.
  const auto late = served("/images/late.png", png);
  fault("/images/late.png", standin::FaultAction::hold());
  approval = openWith(late);
  ASSERT_TRUE(harness.runUntil([&] { return harness.service().heldCount() == 1; }));
  harness.advance(kImageReadTimeout);
  harness.driver().runUntilIdle();
  harness.service().releaseHeld();
  ASSERT_TRUE(harness.runUntil([&] { return reads("/images/late.png") == 1; }));
  harness.driver().runUntilIdle();
  EXPECT_EQ(loaded(*approval), (std::vector<bool>{false, false, false}));
}

TEST_F(TransactionViewImagesTest, TheHeaderDrawsItsImagesWholeAndUnstretched) {
  standin::RequestSpec spec;
  spec.details = {{"confirmationPolicy", "TAP"}, {"messageCaption", "Contract 12"}};
  auto approval = open(createRequest(spec));
  harness.driver().layout();
  auto certificate = approval->btn_managerCert.lock();
  ASSERT_TRUE(certificate && !certificate->isHidden());
  auto picture = certificate->fullSizeImage;
  ASSERT_TRUE(picture->image());
  const CGSize natural = picture->image()->size();
  const CGRect shown = picture->convertRectTo(picture->bounds(), nullptr);
  EXPECT_NEAR(shown.size.width / shown.size.height, natural.width / natural.height, 0.05) << "not stretched";
  // Nothing that clips cuts it off.
  for (auto above = picture->superview(); above; above = above->superview()) {
    if (!above->clipsToBounds()) continue;
    const CGRect room = above->convertRectTo(above->bounds(), nullptr);
    EXPECT_GE(shown.origin.y, room.origin.y - 0.5) << above->className();
    EXPECT_LE(shown.origin.y + shown.size.height, room.origin.y + room.size.height + 0.5) << above->className();
    EXPECT_GE(shown.origin.x, room.origin.x - 0.5) << above->className();
    EXPECT_LE(shown.origin.x + shown.size.width, room.origin.x + room.size.width + 0.5) << above->className();
  }
}

}  // namespace
