#include "KORVANE_PELLIX/approval/IconImage.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Thread.h"
#include "platform/uikit/UIImage.h"
#include "tests/KORVANE_PELLIX/approval/ApprovalTestSupport.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace {

/// What the readers of one address got, as they got it.
struct Got {
  std::mutex mutex;  // guards images, onMain
  std::vector<std::shared_ptr<UIImage>> images;
  std::vector<bool> onMain;
  std::atomic<bool> waitedOut{false};
  std::shared_ptr<UIImage> waited;

  size_t count() {
    std::lock_guard lock(mutex);
    return images.size();
  }
};

class IconImageTest : public ApprovalTest {
 protected:
  std::string page(const std::string& path) {
    auto png = *UIImage::named("refresh")->pngData();
    harness.service().addPage(path, 200, "image/png", std::string(png.begin(), png.end()));
    return harness.service().origin() + path;
  }
  void read(const std::string& address, const std::shared_ptr<Got>& got) {
    readImage(address, [got](std::shared_ptr<UIImage> image) {
      std::lock_guard lock(got->mutex);
      got->images.push_back(image);
      got->onMain.push_back(Thread::isMainThread());
    });
  }
  void readWaiting(const std::string& address, const std::shared_ptr<Got>& got) {
    DispatchQueue::global().async([address, got] {
      got->waited = readImageWaiting(address);
      got->waitedOut = true;
    });
  }
};

TEST_F(IconImageTest, CallersOfOneAddressShareItsReadAndTheWaitingFormEndsAtTheTimeOutOnTheClock) {
  // Two screens and a worker ask while the one read is held: all get its image, once released.
  const std::string shared = page("/images/shared.png");
  fault("/images/shared.png", standin::FaultAction::hold());
  auto got = std::make_shared<Got>();
  read(shared, got);
  read(shared, got);
  readWaiting(shared, got);
  ASSERT_TRUE(harness.runUntil([&] { return harness.service().heldCount() == 1; }));
  harness.driver().runUntilIdle();
  EXPECT_EQ(got->count(), 0u);
  harness.service().releaseHeld();
  ASSERT_TRUE(harness.runUntil([&] { return got->count() == 2 && got->waitedOut; }));
  EXPECT_EQ(harness.service().requests("/images/shared.png").size(), 1u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(got->images[i]);
    EXPECT_TRUE(got->onMain[i]);
  }
  EXPECT_TRUE(got->waited);
  // A later caller gets what the read gave without another read.
  EXPECT_TRUE(iconImageNow(shared));
  auto later = std::make_shared<Got>();
  read(shared, later);
  ASSERT_TRUE(harness.runUntil([&] { return later->count() == 1; }));
  EXPECT_TRUE(later->images[0]);
  EXPECT_EQ(harness.service().requests("/images/shared.png").size(), 1u);

  // A reply held past the time-out gives nothing, at the time-out of the manual clock.
  const std::string slow = page("/images/slow.png");
  fault("/images/slow.png", standin::FaultAction::hold());
  auto waited = std::make_shared<Got>();
  readWaiting(slow, waited);
  ASSERT_TRUE(harness.runUntil([&] { return harness.service().heldCount() == 1; }));
  harness.advance(kImageReadTimeout - 0.5);
  harness.driver().runUntilIdle();
  EXPECT_FALSE(waited->waitedOut);
  harness.advance(0.5);
  ASSERT_TRUE(harness.runUntil([&] { return waited->waitedOut.load(); }));
  EXPECT_FALSE(waited->waited);
  harness.service().releaseHeld();

  // Other schemes are never read: the plain page is there, and no one asks for it.
  const std::string plain = harness.service().plainOrigin() + "/images/shared.png";
  auto refused = std::make_shared<Got>();
  for (const auto& address : {plain, std::string("file:///etc/hostname"), std::string("not an address")})
    read(address, refused);
  ASSERT_TRUE(harness.runUntil([&] { return refused->count() == 3; }));
  for (auto& image : refused->images) EXPECT_FALSE(image);
  for (auto& entry : harness.service().requests("/images/shared.png")) EXPECT_NE(entry.profile, "plain");
}

}  // namespace
