/*
 * Sends simulated touches to a signature pad and checks the path it strokes, its exported images
 * and PDF, and the panel built around it. PadFixture hosts a bare pad with a recording delegate;
 * its helpers take points in the pad's space, convert them to the window and read the result back
 * from a recording context. PanelFixture builds the panel from interface text and makes it the
 * pad's delegate, so touches on the pad also change the clear button and the hint. Both lay out
 * before the first touch, because the conversion depends on the final frames.
 */
#include "KORVANE_PELLIX/ui/widgets/SignatureView.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/widgets/WunDrawSignatureView.h"
#include "platform/quartzcore/CGContext.h"
#include "platform/uikit/UIGraphics.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Keeps the callbacks in one list, so a test checks their order as well as their number.
class PadRecorder : public WunSignatureDelegate {
 public:
  void didStart(WunDrawSignatureView&) override { events.push_back("start"); }
  void didFinish(WunDrawSignatureView&) override { events.push_back("finish"); }
  std::vector<std::string> events;
};

/// A 300 × 150 pad on a screen laid out by constraints; points are given in the pad's own space.
struct PadFixture {
  HostedHarness hosted;
  std::shared_ptr<WunDrawSignatureView> pad = UIView::make<WunDrawSignatureView>();
  std::shared_ptr<PadRecorder> recorder = std::make_shared<PadRecorder>();

  PadFixture() {
    pad->delegate = recorder;
    hosted.screen->host(pad, {20, 100, 300, 150});
    hosted.layout();
  }
  UITestDriver& driver() { return hosted.harness.driver(); }
  // A null target view means window coordinates, which is what the touch driver takes.
  CGPoint inWindow(CGPoint p) const { return pad->convertPointTo(p, nullptr); }
  void down(CGPoint p) { driver().touchDown(inWindow(p)); }
  void move(CGPoint p) { driver().touchMove(inWindow(p)); }
  void up(CGPoint p) { driver().touchUp(inWindow(p)); }
  /// What the pad strokes when it draws, read from a recording context.
  CGPath drawnPath() const {
    // While pushed, this context is the current one, so draw() records its operations here instead
    // of painting. The pop has to follow before anything else draws.
    auto recording = CGContext::makeRecording();
    UIGraphicsPushContext(recording);
    pad->draw(pad->bounds());
    UIGraphicsPopContext();
    for (auto& op : recording->operations())
      if (op.kind == CGContextOperation::Kind::strokePath) return op.path;
    // A pad that strokes nothing gives an empty path, so callers can test isEmpty() without a
    // separate result for "not drawn".
    return {};
  }
};

using Kind = CGPathElementType;
// Holds copies of the points, so a list stays valid after the temporary path it was read from is
// gone.
struct Element {
  Kind kind;
  std::vector<CGPoint> points;  // controls first, end last
};

std::vector<Element> elementsOf(const CGPath& path) {
  std::vector<Element> out;
  for (auto& e : path.elements()) {
    // The number of points depends on the kind: a cubic curve has two controls and an end, a
    // closing element has none, a move or a line has one.
    size_t n = e.type == Kind::addCurveToPoint ? 3 : e.type == Kind::closeSubpath ? 0 : 1;
    out.push_back({e.type, std::vector<CGPoint>(e.points, e.points + n)});
  }
  return out;
}

// Exact comparison is fine here because the test coordinates and their midpoints are whole
// numbers.
bool operator==(const Element& a, const Element& b) { return a.kind == b.kind && a.points == b.points; }

// Lets gtest print the differing elements as numbers when two lists do not match. It is found
// through the namespace of Element.
std::ostream& operator<<(std::ostream& os, const Element& e) {
  os << int(e.kind);
  for (auto& p : e.points) os << " (" << p.x << ", " << p.y << ")";
  return os;
}

/// Where the first "m" of the document's first page content lands on the page: its point through
/// the "cm" matrices before it.
std::optional<CGPoint> firstPointOnPage(const std::string& pdf) {
  // The search text also matches the tail of "endstream"; what follows there does not inflate and
  // is skipped like other streams that are not zlib data.
  for (size_t at = pdf.find("stream\n"); at != std::string::npos; at = pdf.find("stream\n", at + 1)) {
    size_t begin = at + 7, end = pdf.find("endstream", begin);
    if (end == std::string::npos) break;
    std::string content(1 << 16, '\0');
    // Goes in as the room available, 65536 bytes, and comes back as the inflated length. Longer
    // content makes uncompress fail, and that stream is passed over.
    uLongf size = content.size();
    if (uncompress(reinterpret_cast<Bytef*>(content.data()), &size, reinterpret_cast<const Bytef*>(pdf.data() + begin),
                   uLong(end - begin)) != Z_OK)
      continue;
    content.resize(size);
    std::istringstream tokens(content);
    std::vector<double> operands;
    CGAffineTransform ctm;
    for (std::string token; tokens >> token;) {
      if (token == "cm" && operands.size() >= 6) {
        auto o = operands.end() - 6;
        // PDF applies the newest matrix first, so it goes in front of the accumulated one.
        ctm = CGAffineTransform{o[0], o[1], o[2], o[3], o[4], o[5]}.concatenating(ctm);
      } else if (token == "m" && operands.size() >= 2) {
        return applying(CGPoint{operands[operands.size() - 2], operands.back()}, ctm);
      }
      // Numbers collect until an operator arrives and a token that is not a number clears them.
      // "cm" also passes through here, so its six operands do not leak into the next operator.
      char* rest = nullptr;
      double value = std::strtod(token.c_str(), &rest);
      if (rest && *rest == '\0')
        operands.push_back(value);
      else
        operands.clear();
    }
  }
  return std::nullopt;
}

// The alpha is the top byte of the packed 32-bit pixel.
uint8_t alphaAt(const UIImage& image, int x, int y) { return uint8_t(image.cgImage()->pixel(x, y) >> 24); }

TEST(WunDrawSignatureViewTest, ATapLeavesADotOfTheStrokeWidth) {
  PadFixture f;
  EXPECT_FALSE(f.pad->hasSignature());
  EXPECT_FALSE(f.pad->signatureImage(1)) << "an empty pad exports nothing";
  EXPECT_FALSE(f.pad->croppedSignatureImage(1));
  EXPECT_FALSE(f.pad->signaturePDF());

  ASSERT_TRUE(f.driver().tap(f.inWindow({50, 50})));
  EXPECT_TRUE(f.pad->hasSignature());
  EXPECT_EQ(f.recorder->events, (std::vector<std::string>{"start", "finish"}));
  // A line from a point to itself has no length, so the ink of a tap comes entirely from the round
  // caps.
  EXPECT_EQ(elementsOf(f.drawnPath()),
            (std::vector<Element>{{Kind::moveToPoint, {{50, 50}}}, {Kind::addLineToPoint, {{50, 50}}}}));
  auto image = f.pad->signatureImage(1);
  ASSERT_TRUE(image);
  // This pixel holds a quarter of a disc of radius 1, which covers π / 4 of it, an alpha of about
  // 200.
  EXPECT_GT(alphaAt(*image, 50, 50), 128) << "round caps make a dot";
  EXPECT_EQ(alphaAt(*image, 52, 50), 0) << "of diameter 2";
}

TEST(WunDrawSignatureViewTest, CurvesAreBuiltFromFiveSamplesAndLiftingKeepsTheRest) {
  PadFixture f;
  f.down({10, 10});
  f.move({20, 30});
  f.move({30, 10});
  f.move({40, 30});
  EXPECT_TRUE(f.drawnPath().isEmpty()) << "three moves: no curve yet";
  f.move({50, 10});
  // From the touch-down point, with the first two samples as controls, to the middle of the second
  // and fourth; the third is not used.
  const std::vector<Element> firstCurve{{Kind::moveToPoint, {{10, 10}}},
                                        {Kind::addCurveToPoint, {{20, 30}, {30, 10}, {40, 10}}}};
  // The end is halfway between (30, 10) and (50, 10), which gives (40, 10).
  EXPECT_EQ(elementsOf(f.drawnPath()), firstCurve);
  f.up({50, 10});
  auto withEnd = firstCurve;
  withEnd.push_back({Kind::moveToPoint, {{40, 10}}});
  withEnd.push_back({Kind::addLineToPoint, {{50, 10}}});
  withEnd.push_back({Kind::moveToPoint, {{50, 10}}});
  withEnd.push_back({Kind::addLineToPoint, {{50, 10}}});
  EXPECT_EQ(elementsOf(f.drawnPath()), withEnd) << "the sample after the curve is kept, then the end dot";

  // A short stroke: lifting after three moves draws the line through them and the dot.
  f.down({100, 100});
  f.move({110, 100});
  f.move({120, 110});
  f.move({130, 100});
  f.up({130, 100});
  auto all = elementsOf(f.drawnPath());
  const std::vector<Element> shortStroke{{Kind::moveToPoint, {{100, 100}}},    {Kind::addLineToPoint, {{110, 100}}},
                                         {Kind::addLineToPoint, {{120, 110}}}, {Kind::addLineToPoint, {{130, 100}}},
                                         {Kind::moveToPoint, {{130, 100}}},    {Kind::addLineToPoint, {{130, 100}}}};
  // The pad keeps earlier strokes, so the path now holds 6 + 6 elements. The size is asserted
  // first because the next line slices from the seventh element on.
  ASSERT_EQ(all.size(), withEnd.size() + shortStroke.size());
  EXPECT_EQ(std::vector<Element>(all.begin() + long(withEnd.size()), all.end()), shortStroke);
  EXPECT_EQ(f.recorder->events, (std::vector<std::string>{"start", "finish", "start", "finish"}));

  f.pad->clearSignature();
  EXPECT_FALSE(f.pad->hasSignature());
}

TEST(WunDrawSignatureViewTest, ImagesAreTransparentAndTheCutFollowsTheInk) {
  PadFixture f;
  f.pad->setSignatureBackgroundColor(UIColor::white());
  // A level stroke from (10, 10) to (110, 10): its path's bounds are (10, 10, 100, 0).
  f.down({10, 10});
  // Four moves give one curve, ending midway between 60 and 110 at 85. Lifting then adds the line
  // on to 110, so the ink covers the full 100 points.
  for (CGFloat x : {35.0, 60.0, 85.0, 110.0}) f.move({x, 10});
  f.up({110, 10});
  // The path's bounds leave out the line width, hence a height of 0. A cut made from them alone
  // would be empty, so the export has to widen them.
  EXPECT_EQ(f.pad->path().bounds(), (CGRect{10, 10, 100, 0}));

  auto whole = f.pad->signatureImage(1);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->cgImage()->width(), 300);
  EXPECT_EQ(whole->cgImage()->height(), 150);
  EXPECT_EQ(alphaAt(*whole, 200, 100), 0) << "no ground";
  EXPECT_GT(alphaAt(*whole, 60, 10), 200);
  EXPECT_EQ(f.pad->backgroundColor(), UIColor::white(1, 0)) << "the pad itself is transparent from now on";

  auto cut = f.pad->croppedSignatureImage(2);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->scale(), 1);
  EXPECT_EQ(cut->cgImage()->width(), 204) << "(10 - 1) × 2 to (110 + 1) × 2";
  // One point is added above and below the level stroke: from 10 - 1 to 10 + 1, times 2, makes 4
  // pixels.
  EXPECT_EQ(cut->cgImage()->height(), 4);
  // Pixel (100, 1) lies at 9 + 100 / 2 = 59 across and 9 + 1 / 2 = 9.5 down on the pad, within the
  // two-point stroke.
  EXPECT_GT(alphaAt(*cut, 100, 1), 200) << "the ink is inside the cut";
}

TEST(WunDrawSignatureViewTest, ThePDFIsOnePageOfThePadsSize) {
  PadFixture f;
  f.down({10, 10});
  for (CGFloat x : {35.0, 60.0, 85.0, 110.0}) f.move({x, 10});
  f.up({110, 10});
  auto pdf = f.pad->signaturePDF();
  ASSERT_TRUE(pdf);
  std::string text(pdf->begin(), pdf->end());
  EXPECT_EQ(text.substr(0, 5), "%PDF-");
  EXPECT_NE(text.find("/MediaBox [ 0 0 300 150 ]"), std::string::npos);
  size_t pages = 0;
  // "/Type /Page" is also the beginning of "/Type /Pages", the node that lists the pages, so those
  // matches are left out of the count.
  for (size_t at = text.find("/Type /Page"); at != std::string::npos; at = text.find("/Type /Page", at + 1))
    if (text.compare(at, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_EQ(pages, 1u);
  // Upright: the stroke's first point, 10 below the pad's top, lands 10 below the page's top
  // (a page's y runs upwards from its bottom).
  auto start = firstPointOnPage(text);
  ASSERT_TRUE(start);
  EXPECT_NEAR(start->x, 10, 1e-6);
  // The page is 150 high, so 10 below its top is 150 - 10 = 140 in page coordinates. An
  // upside-down page would give 10.
  EXPECT_NEAR(start->y, 140, 1e-6);
}

/// The panel as an interface file lays it out, with its host making it the pad's delegate.
struct PanelFixture {
  HostedHarness hosted;
  std::shared_ptr<SignatureView> panel;
  std::shared_ptr<WunDrawSignatureView> pad;
  std::shared_ptr<ButtonClear> clear;
  struct Cleared : SignatureViewDelegate {
    int count = 0;
    void signatureViewDidClear() override { ++count; }
  };
  std::shared_ptr<Cleared> cleared = std::make_shared<Cleared>();

  PanelFixture() {
    auto nib = UINib::makeFromText("SignaturePanel", R"(<interface>
  <object class="SignatureView" id="panel" frame="0 0 340 300">
    <object class="UILabelPadding_Center" id="date" frame="0 0 340 30"/>
    <object class="UILabelPadding_Center" id="owner" frame="0 30 340 30"/>
    <object class="WunDrawSignatureView" id="pad" frame="20 60 300 150"/>
    <object class="UILabelPadding_Center" id="name" frame="0 210 340 30"/>
    <object class="UILabelPadding_Center" id="hint" frame="0 240 340 30"/>
    <object class="ButtonClear" id="clear" frame="260 60 60 30"/>
  </object>
  <outlet source="panel" property="lbl_Date" destination="date"/>
  <outlet source="panel" property="lbl_Owner" destination="owner"/>
  <outlet source="panel" property="signaturePad" destination="pad"/>
  <outlet source="panel" property="lbl_fullName" destination="name"/>
  <outlet source="panel" property="lbl_notifi" destination="hint"/>
  <outlet source="panel" property="btn_clear" destination="clear"/>
  <action source="clear" event="touchUpInside" destination="panel" selector="clearSign:"/>
</interface>)");
    // The panel is the one top-level object in the text, so it is the first one instantiated.
    panel = std::dynamic_pointer_cast<SignatureView>(nib->instantiate(nullptr).front());
    // The outlets are weak. The fixture locks these two once and keeps them, so tests can use them
    // directly.
    pad = panel->signaturePad.lock();
    clear = panel->btn_clear.lock();
    // The interface text connects outlets and the button's action but not this delegate. Without
    // this line the panel would not hear of strokes, and the clear button would not hide.
    pad->delegate = panel;
    panel->delegate = cleared;
    hosted.screen->view()->addSubview(panel);
    hosted.layout();
  }
  UITestDriver& driver() { return hosted.harness.driver(); }
  CGPoint onPad(CGPoint p) const { return pad->convertPointTo(p, nullptr); }
};

TEST(SignatureViewTest, ThePanelHidesItsClearButtonWhileDrawingAndClearsThePad) {
  PanelFixture f;
  ASSERT_TRUE(f.pad && f.clear);
  auto hint = f.panel->lbl_notifi.lock();
  EXPECT_EQ(hint->text(), localizedText("text.method.biometric.prompt.sign"));
  EXPECT_EQ(f.clear->label->text(), localizedText("button.title.clear"));
  EXPECT_EQ(f.clear->label->textColor(), UIColor::red());
  // The button shows its caption in a label of its own, while the built-in title label stays
  // hidden.
  EXPECT_EQ(f.clear->label->superview(), f.clear);
  EXPECT_TRUE(f.clear->titleLabel()->isHidden());
  for (auto& label : {f.panel->lbl_Date, f.panel->lbl_Owner, f.panel->lbl_fullName, f.panel->lbl_notifi}) {
    EXPECT_EQ(label.lock()->padding().top, 10);
    EXPECT_EQ(label.lock()->padding().bottom, 10);
  }

  // The clear button lies over the pad's upper right corner, from 240 across and down to 30 in the
  // pad's space. The stroke starts well clear of it, so the pad receives the touch.
  f.driver().touchDown(f.onPad({20, 100}));
  EXPECT_TRUE(f.clear->isHidden());
  EXPECT_TRUE(hint->isHidden());
  f.driver().touchMove(f.onPad({40, 110}));
  f.driver().touchMove(f.onPad({60, 100}));
  // The system takes the touch away: the stroke ends as if lifted and the clear button is back.
  f.driver().touchCancel();
  EXPECT_FALSE(f.clear->isHidden());
  EXPECT_TRUE(f.pad->hasSignature());
  // Two moves are too few for a curve, so this point is reached by the line drawn when the stroke
  // ends, and a cancelled touch draws it as well.
  EXPECT_EQ(f.pad->path().currentPoint(), (CGPoint{60, 100})) << "the ink reaches where the finger was";

  // Goes through the button's touchUpInside action to the panel, which empties the pad, hides the
  // button again and tells its own delegate once.
  ASSERT_TRUE(f.driver().tap(f.clear));
  EXPECT_FALSE(f.pad->hasSignature());
  EXPECT_TRUE(f.clear->isHidden());
  EXPECT_EQ(f.cleared->count, 1);
}

}  // namespace
