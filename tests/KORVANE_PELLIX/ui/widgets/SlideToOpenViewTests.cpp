/*
 * Slides a simulated finger over a slide-to-confirm control in a hosted screen and checks the
 * thumb, text, fill, animations and delegate calls that result. The fixture remembers where the
 * finger landed, and its moves and releases are offsets from that point, so a drag has to start
 * with down or dragTo. Tests advance the driver's clock by hand to get past an animation. Cases
 * that no finger can produce send recogniser states straight to the control's pan handler.
 */
#include "KORVANE_PELLIX/ui/widgets/SlideToOpenView.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps the calls as words in arrival order, so one comparison checks order, number and the
// absence of extra calls.
class RecordingSlideDelegate : public SlideToOpenDelegate {
 public:
  void SlideToOpenDelegateDidBegin(SlideToOpenView&) override { events.push_back("begin"); }
  void SlideToOpenDelegateDidFinish(SlideToOpenView&) override { events.push_back("finish"); }
  std::vector<std::string> events;
};

/// A 300 × 29 control on a screen laid out by constraints: the thumb is 29 square, so with no
/// starting or end distance the thumb reaches the end at 271.
struct SlideFixture {
  HostedHarness hosted;
  std::shared_ptr<SlideToOpenView> slide = UIView::make<SlideToOpenView>();
  std::shared_ptr<RecordingSlideDelegate> delegate = std::make_shared<RecordingSlideDelegate>();

  // The configure callback runs before the first setEnabled(true), which applies the look, and
  // before the first layout. Distances or a layout direction set there are therefore in place when
  // the control is styled and measured.
  explicit SlideFixture(const std::function<void(SlideToOpenView&)>& configure = {}) {
    slide->setLabelText("Slide to confirm");
    slide->delegate = delegate;
    if (configure) configure(*slide);
    slide->setEnabled(true);
    hosted.screen->host(slide, {20, 100, 300, 29});
    hosted.layout();
  }
  UITestDriver& driver() { return hosted.harness.driver(); }
  /// The thumb's centre in the window: where the owner puts a finger.
  CGPoint thumbCentre() const {
    // Bounds, not frame, because the conversion starts in the thumb's own coordinate space.
    auto b = slide->thumnailImageView->bounds();
    return slide->thumnailImageView->convertPointTo({b.midX(), b.midY()}, nullptr);
  }
  /// The finger lands on the thumb's centre.
  void down() {
    // Stored because the thumb moves under the finger: later offsets must count from the landing
    // point, not from the thumb's present centre.
    down_ = thumbCentre();
    driver().touchDown(down_);
  }
  /// The finger `t` points to the right of where it landed, then a layout pass.
  void moveTo(CGFloat t) {
    driver().touchMove({down_.x + t, down_.y});
    driver().layout();
  }
  /// Down, past the pan's slop (which begins it), then to `t`.
  void dragTo(CGFloat t) {
    down();
    // The first step takes the direction of the drag, so dragTo(-150) goes by -12 and never to the
    // right. The 12 points are part of the total travel: dragTo(135.5) leaves the thumb at 135.5.
    moveTo(t < 0 ? -12 : 12);
    moveTo(t);
  }
  // The offset may differ from the last move, so a release can carry the finger to a place it was
  // not moved to before. Unlike moveTo, no layout is requested here.
  void release(CGFloat t) { driver().touchUp({down_.x + t, down_.y}); }
  CGFloat thumbX() const { return slide->thumnailImageView->frame().origin.x; }
  // False when no animation runs under the key. The duration is compared with a tolerance because
  // it is a floating-point value.
  bool animates(const std::shared_ptr<UIView>& v, const std::string& key, double duration) const {
    auto a = v->layer()->animation(key);
    return a && std::abs(a->duration() - duration) < 1e-9;
  }
  int finishes() const { return int(std::count(delegate->events.begin(), delegate->events.end(), "finish")); }

 private:
  CGPoint down_;
};

/// Drives the recogniser by hand, for a control that no finger can reach.
class ScriptedPan : public UIPanGestureRecognizer {
 public:
  // Sets the state without any touch, so a handler can receive changed with no began before it.
  void send(State s) { setState(s); }
};

TEST(SlideToOpenViewTest, TheLookIsAppliedOnlyFromTheFirstEnabledAssignmentAndLaysOutTheTrack) {
  // The fixture's slide has been enabled and the second one never is, so the two show the look
  // with and without that assignment.
  SlideFixture f;
  auto fresh = UIView::make<SlideToOpenView>();
  fresh->setLabelText("Slide");
  EXPECT_EQ(fresh->thumbnailColor(), disableTextColor()) << "the default is stored";
  EXPECT_FALSE(fresh->thumnailImageView->backgroundColor()) << "but not applied";
  EXPECT_FALSE(fresh->textLabel->textColor() == enableTextColor());

  EXPECT_EQ(f.slide->thumnailImageView->backgroundColor(), enableTextColor());
  EXPECT_EQ(f.slide->textLabel->textColor(), enableTextColor());
  EXPECT_EQ(f.slide->textLabel->text(), "Slide to confirm");
  EXPECT_TRUE(f.slide->sliderTextLabel->isHidden());
  EXPECT_EQ(f.slide->thumnailImageView->frame(), (CGRect{0, 0, 29, 29}));
  EXPECT_EQ(f.slide->sliderHolderView->frame(), (CGRect{0, 8, 300, 13})) << "the track, 8 points in at top and bottom";
  EXPECT_EQ(f.slide->draggedView->frame(), (CGRect{0, 8, 29, 13})) << "the fill ends with the thumb";
  // Half of what the arrow leaves free in the thumb: (29 - 15) / 2 = 7 across and (29 - 25) / 2 =
  // 2 down.
  EXPECT_EQ(f.slide->thumnailImageView->imgArrow->frame(), (CGRect{7, 2, 15, 25})) << "the arrow centred";
  EXPECT_TRUE(f.slide->thumnailImageView->imgArrow->image());
  EXPECT_EQ(f.slide->thumnailImageView->imgArrow->superview(), f.slide->thumnailImageView) << "installed once";

  f.slide->setEnabled(false);
  EXPECT_EQ(f.slide->thumnailImageView->backgroundColor(), disableTextColor());
  EXPECT_EQ(f.slide->textLabel->textColor(), disableTextColor());
}

TEST(SlideToOpenViewTest, ADragThatReachesTheEndLatchesOnceAndTheReleaseIsIgnored) {
  SlideFixture f;
  // 271 is 300 - 29. The finger is still down when the events are compared, so the finish comes
  // from the move and not from the release.
  f.dragTo(271);
  EXPECT_EQ(f.delegate->events, (std::vector<std::string>{"begin", "finish"}));
  EXPECT_TRUE(f.slide->isFinished());
  EXPECT_EQ(f.thumbX(), 271);
  EXPECT_TRUE(f.animates(f.slide->draggedView, "bounds", 0.2)) << "the fill follows over 0.2 s";
  EXPECT_EQ(f.slide->draggedView->frame().maxX(), 300) << "its trailing edge back at the thumb's";

  f.release(150);  // would spring back, were it not ignored
  // Longer than the 0.2 s of a spring back, so one that had started would be over and visible in
  // the thumb's place.
  f.driver().advance(0.3);
  EXPECT_EQ(f.thumbX(), 271);
  EXPECT_EQ(f.finishes(), 1);

  // Starts on the thumb at the far end. If the control followed it, the thumb would go to 71 and a
  // second begin would be recorded.
  f.driver().swipe(f.thumbCentre(), {-200, 0});
  EXPECT_EQ(f.delegate->events.size(), 2u) << "a finished control ignores later drags";
  EXPECT_EQ(f.thumbX(), 271);
}

TEST(SlideToOpenViewTest, TheTextFadesWithTheThumbAndAShortReleaseGoesBack) {
  SlideFixture f;
  // Half of the 271 points of travel, so the text has lost half of its opacity: 1 - 135.5 / 271 =
  // 0.5.
  f.dragTo(135.5);
  EXPECT_EQ(f.thumbX(), 135.5);
  EXPECT_DOUBLE_EQ(f.slide->textLabel->alpha(), 0.5);
  EXPECT_EQ(f.slide->draggedView->backgroundColor(), enableTextColor().withAlphaComponent(0.3));

  // Back behind the start with the finger still down: the text and fill come back at once.
  f.moveTo(-200);
  // The position is held at the start; -200 does not push the thumb out of the track.
  EXPECT_EQ(f.thumbX(), 0);
  EXPECT_EQ(f.slide->textLabel->alpha(), 1);
  EXPECT_EQ(f.slide->draggedView->backgroundColor(), mainBackgroundColor());

  // Offsets still count from the landing point, so the thumb goes to 150 despite the 200 points
  // spent behind the start. Released there, it is short of 271.
  f.moveTo(150);
  f.release(150);
  EXPECT_EQ(f.thumbX(), 0) << "the model is back at once";
  EXPECT_TRUE(f.animates(f.slide->thumnailImageView, "position", 0.2)) << "shown going back over 0.2 s";
  EXPECT_EQ(f.slide->textLabel->alpha(), 1);
  f.driver().advance(0.2);
  EXPECT_FALSE(f.slide->thumnailImageView->layer()->animation("position"));
  EXPECT_FALSE(f.slide->isFinished());
  // One begin for the whole gesture, although the thumb returned to the start and left it again.
  EXPECT_EQ(f.delegate->events, std::vector<std::string>{"begin"});
}

TEST(SlideToOpenViewTest, AReleasePastTheEndAfterAShortMoveLatchesWithoutAnimation) {
  SlideFixture f;
  f.dragTo(200);
  // The last move left the thumb at 200, so here the release itself finds the end passed. The
  // thumb stops at 271, not at 280.
  f.release(280);
  EXPECT_TRUE(f.slide->isFinished());
  EXPECT_EQ(f.finishes(), 1);
  EXPECT_EQ(f.slide->textLabel->alpha(), 0);
  EXPECT_EQ(f.thumbX(), 271);
  EXPECT_FALSE(f.slide->thumnailImageView->layer()->animation("position"));
  EXPECT_EQ(f.slide->draggedView->backgroundColor(), mainBackgroundColor());
}

TEST(SlideToOpenViewTest, RightToLeftSlidesTowardsTheLeftWithMirroredLabels) {
  // The direction is the environment's, set before the control is styled.
  SlideFixture f(
      [](SlideToOpenView&) { UIWindow::setApplicationLayoutDirection(UIUserInterfaceLayoutDirection::rightToLeft); });
  EXPECT_EQ(f.slide->textLabel->transform(), CGAffineTransform::makeScale(-1, 1));
  EXPECT_EQ(f.slide->sliderTextLabel->transform(), CGAffineTransform::makeScale(-1, 1));
  EXPECT_EQ(f.thumbX(), 271) << "the thumb starts at the right";
  f.dragTo(-150);
  // 271 - 150 = 121: travel to the left counts as progress in this direction.
  EXPECT_EQ(f.thumbX(), 121);
  f.moveTo(100);  // to the right: back to the start
  EXPECT_EQ(f.thumbX(), 271);
  EXPECT_FALSE(f.slide->isFinished());
  // Takes the thumb from 271 to 0, the end of the track when sliding leftwards.
  f.moveTo(-271);
  EXPECT_TRUE(f.slide->isFinished());
  EXPECT_EQ(f.finishes(), 1);
}

TEST(SlideToOpenViewTest, ADisabledOrFinishedControlIgnoresDragsUntilReset) {
  SlideFixture f;
  f.slide->setEnabled(false);
  // 280 is more than the 271 needed, so an enabled control would finish; being disabled is what
  // stops this one.
  f.driver().swipe(f.thumbCentre(), {280, 0});
  EXPECT_TRUE(f.delegate->events.empty()) << "not even the begin";
  EXPECT_EQ(f.thumbX(), 0);

  f.slide->setEnabled(true);
  f.driver().swipe(f.thumbCentre(), {280, 0});
  EXPECT_EQ(f.finishes(), 1);
  // Read after the finish and before the reset, to compare with the colour afterwards.
  auto fill = f.slide->draggedView->backgroundColor();
  f.slide->resetStateWithAnimation(false);
  f.driver().layout();
  EXPECT_FALSE(f.slide->isFinished());
  EXPECT_EQ(f.thumbX(), 0);
  EXPECT_EQ(f.slide->draggedView->backgroundColor(), fill) << "the fill keeps its colour";
  f.driver().swipe(f.thumbCentre(), {280, 0});
  EXPECT_EQ(f.finishes(), 2) << "slidable again at once";

  // The reset takes 0.3 s, longer than the 0.2 s return after a short release.
  f.slide->resetStateWithAnimation(true);
  EXPECT_TRUE(f.animates(f.slide->thumnailImageView, "position", 0.3));
  f.driver().advance(0.3);
  EXPECT_EQ(f.thumbX(), 0);
  EXPECT_FALSE(f.slide->isFinished());
}

TEST(SlideToOpenViewTest, TheEndDistanceResetsBothEdgesToTheStartAndMovesTheEnd) {
  SlideFixture f([](SlideToOpenView& s) { s.setThumbnailViewStartingDistance(10); });
  // Changed after the fixture's first layout, so another pass is needed before the frames are
  // read.
  f.slide->setThumbnailViewEndDistance(20);
  f.hosted.layout();
  EXPECT_EQ(f.thumbX(), 10);
  EXPECT_EQ(f.slide->draggedView->frame().maxX(), f.slide->thumnailImageView->frame().maxX() + 10);
  // The end is compared with the finger's travel. The thumb rests at 10, so an end measured by its
  // position would already be reached after 231 points.
  f.dragTo(240);
  EXPECT_FALSE(f.slide->isFinished()) << "the end is at 300 - 29 - 10 - 20 = 241";
  f.moveTo(241);
  EXPECT_TRUE(f.slide->isFinished());
}

TEST(SlideToOpenViewTest, ATrackWithNoRoomToSlideNeverLatches) {
  // Unmended, every one of these would confirm: the end point is at or before the start.
  struct Case {
    const char* name;
    CGFloat start, end;
  };
  // Computed as 300 - 29 - start - end, the end points are 0, -29 and 71, against starts of 0, 0
  // and 100.
  const Case cases[] = {{"no room at all", 0, 271}, {"end before the start", 0, 300}, {"start past the end", 100, 100}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlideFixture f([&](SlideToOpenView& s) {
      s.setThumbnailViewStartingDistance(c.start);
      s.setThumbnailViewEndDistance(c.end);
    });
    CGFloat before = f.thumbX();
    // Zero travel already meets an end point of 0 or -29, and 280 passes all three. The offsets
    // run on one control in turn, so a wrong latch would show at the end.
    for (CGFloat t : {0.0, -50.0, 280.0}) {
      // For zero the finger first goes out to 20, so the pan has begun before it returns to the
      // thumb and lifts there.
      f.dragTo(t == 0 ? 20 : t);
      if (t == 0) f.driver().touchMove(f.thumbCentre());
      f.release(t);
    }
    // Not even a begin is reported when the thumb has nowhere to go.
    EXPECT_TRUE(f.delegate->events.empty());
    EXPECT_FALSE(f.slide->isFinished());
    EXPECT_EQ(f.thumbX(), before);
  }

  // A control not laid out yet: its track has no width.
  HostedHarness hosted;
  auto unlaid = UIView::make<SlideToOpenView>();
  auto delegate = std::make_shared<RecordingSlideDelegate>();
  unlaid->delegate = delegate;
  unlaid->setEnabled(true);
  // The control is in no screen, so the pan is connected to its handler directly. Changed and
  // ended are the two states in which a slide can finish.
  auto pan = std::make_shared<ScriptedPan>();
  pan->addTarget(unlaid, &SlideToOpenView::handlePanGesture);
  pan->send(UIGestureRecognizer::State::changed);
  pan->send(UIGestureRecognizer::State::ended);
  EXPECT_TRUE(delegate->events.empty());
  EXPECT_FALSE(unlaid->isFinished());
}

TEST(SlideToOpenViewTest, AnInterfaceFileMakesTheSameControl) {
  HostedHarness hosted;
  auto slide = fromInterfaceFile<SlideToOpenView>("SlideToOpenView",
                                                  "labelText=\"Slide\" sliderCornerRadius=\"12\" setEnable=\"YES\"");
  // An assertion, because the lines below dereference the result.
  ASSERT_TRUE(slide);
  EXPECT_EQ(slide->textLabel->text(), "Slide");
  EXPECT_EQ(slide->sliderHolderView->layer()->cornerRadius(), 12);
  EXPECT_EQ(slide->thumnailImageView->backgroundColor(), enableTextColor());
  EXPECT_EQ(gestureRecognizers(*slide->thumnailImageView).size(), 1u) << "only the thumb can be dragged";
  EXPECT_TRUE(gestureRecognizers(*slide).empty());
}

}  // namespace
