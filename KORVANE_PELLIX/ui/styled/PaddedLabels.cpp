/*
 * Defines the looks of the styled labels as a table: each row gives one or two label classes their
 * insets, up to three steps and two flags, and the constructors at the end bind class to row. For
 * a label from an interface file the set-up runs first, then the interface-file step, then the
 * layout step at every pass, so a later step overrides an earlier one. What a layout step sets
 * cannot be changed lastingly from outside; what it leaves alone can. Labels keep a reference to
 * their row, so rows must live as long as the program.
 */
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"

namespace {

// The steps the table is written in.
UIFont medium(CGFloat size) { return appFont(AppFontKind::medium, size); }
UIFont regular(CGFloat size) { return appFont(AppFontKind::regular, size); }
void clearBackground(PaddedLabel& l) { l.setBackgroundColor(UIColor::clear()); }
void enableColour(PaddedLabel& l) { l.setTextColor(enableTextColor()); }
void align(PaddedLabel& l, NSTextAlignment a) { l.setTextAlignment(a); }
void adjusts(PaddedLabel& l) { l.setAdjustsFontForContentSizeCategory(true); }
// From here on the label's place comes from constraints alone; a row that skips this step suits
// labels placed by frame.
void noMask(PaddedLabel& l) { l.setTranslatesAutoresizingMaskIntoConstraints(false); }
void wordWrap(PaddedLabel& l) { l.setLineBreakMode(NSLineBreakMode::byWordWrapping); }
// Weaker than `removeTextShadow`: the layer's shadow colour is left as it is.
void shadowOffsetZero(PaddedLabel& l) { l.setShadowOffset(CGSize{0, 0}); }

// Insets read top, left, bottom, right. A text of 50 by 17 points therefore reports 70 by 33.
constexpr UIEdgeInsets eightTen{8, 10, 8, 10};

void centre(PaddedLabel& l) { align(l, NSTextAlignment::center); }
void left(PaddedLabel& l) { align(l, NSTextAlignment::left); }
void leftEnabled(PaddedLabel& l) {
  left(l);
  enableColour(l);
}
void centreEnabled(PaddedLabel& l) {
  centre(l);
  enableColour(l);
}
void rightEnabled(PaddedLabel& l) {
  align(l, NSTextAlignment::right);
  enableColour(l);
}
void linesWordWrap(PaddedLabel& l) {
  l.setNumberOfLines(0);
  wordWrap(l);
}

// `kept` leaves the text colour as it stands, so one from the interface file survives the look.
// `systemRed` follows the light or dark appearance, while `red` is a fixed colour.
enum class Colour { kept, enable, systemRed, red };
enum class Adjusts { no, yes };

// Most rows of the table: the standard text settings of `form`, then the font, the text colour,
// the alignment and whether the font follows the text-size setting.
template <StandardText form, AppFontKind kind, int size, NSTextAlignment alignment, Colour colour = Colour::kept,
          Adjusts adjust = Adjusts::no>
void look(PaddedLabel& l) {
  // The choices are template arguments because a table row holds plain function pointers, which
  // cannot carry captured values. The standard settings come first; the font, colour and alignment
  // are then laid over them.
  applyStandardText(l, form);
  l.setFont(appFont(kind, size));
  if (colour == Colour::enable) enableColour(l);
  if (colour == Colour::systemRed) l.setTextColor(UIColor::systemRed());
  if (colour == Colour::red) l.setTextColor(UIColor::red());
  align(l, alignment);
  if (adjust == Adjusts::yes) adjusts(l);
}
// The set-up of most classes is their interface-file look on a clear background.
template <PaddedLabelStyle::Step step>
void onClearBackground(PaddedLabel& l) {
  // The background goes last and so wins over the step. As the set-up runs after the file's
  // attributes, a background colour chosen in the interface file is cleared too.
  step(l);
  clearBackground(l);
}

constexpr auto all = StandardText::all;
constexpr auto M = AppFontKind::medium;
constexpr auto R = AppFontKind::regular;
constexpr auto centred = NSTextAlignment::center;
constexpr auto leftAligned = NSTextAlignment::left;
constexpr auto rightAligned = NSTextAlignment::right;

// A centred label in the enable colour at Medium `size`, the same from code and from a file.
template <int size>
constexpr PaddedLabelStyle::Step centredMedium = look<all, M, size, centred, Colour::enable>;

// Set-up shared by `kPadding` and `kInPlaceButton`. It leaves out the fit, so the frame given by
// the maker or the file stays. Text and highlighted colour are the same, so highlighting does not
// change how the text looks.
void padding(PaddedLabel& l) {
  applyStandardText(l, StandardText::withoutFit);
  clearBackground(l);
  l.setFont(medium(14));
  adjusts(l);
  l.setTextColor(enableTextColor());
  l.setTintColor(enableTextColor());
  l.setHighlightedTextColor(enableTextColor());
  left(l);
  l.layer()->setMasksToBounds(true);
}

// The two flags at the end make the preferred width follow the bounds and give the label a
// gradient layer. Left alignment is put back at every layout pass, so another alignment lasts only
// until the next one.
const PaddedLabelStyle kPadding{eightTen, padding, nullptr, left, true, true};
// Same as `kPadding` but without a layout step: an alignment set after the set-up stays.
const PaddedLabelStyle kInPlaceButton{eightTen, padding, nullptr, nullptr, true, true};
// The enable colour comes only with the interface-file step. A label made in code keeps the text
// colour it has until its owner sets one.
const PaddedLabelStyle kSetting{eightTen,
                                [](PaddedLabel& l) {
                                  removeShadow(l);
                                  onClearBackground<look<all, M, 14, leftAligned, Colour::kept, Adjusts::yes>>(l);
                                },
                                look<all, M, 14, leftAligned, Colour::enable, Adjusts::yes>,
                                left,
                                true,
                                true};
// Neither of the first two steps touches the text colour; the layout step gives the enable colour,
// so a colour set by the owner is replaced at the next pass.
const PaddedLabelStyle kNotTrans{eightTen, onClearBackground<look<all, M, 12, leftAligned, Colour::kept, Adjusts::yes>>,
                                 look<all, M, 12, leftAligned, Colour::kept, Adjusts::yes>, leftEnabled};
// The layout step writes the font but not the colour. To change the font lastingly, set
// `fontStyle`: a font set directly on the label is replaced by `fontStyle`, or by Medium 14 when
// that is empty, at the next pass.
const PaddedLabelStyle kCenter{
    {8, 5, 8, 5}, onClearBackground<look<all, M, 14, centred>>, centreEnabled, [](PaddedLabel& l) {
      // The cast is unchecked. It holds because this row is given only to a class derived from
      // `CenteredPaddedLabel`; with a plain `PaddedLabel` it would be undefined behaviour. The
      // same goes for `kCenterNoBold`.
      auto& self = static_cast<CenteredPaddedLabel&>(l);
      l.setFont(self.fontStyle.value_or(medium(14)));
    }};
// Differs from `kCenter` in its Regular font and in where it centres: here the layout step does
// it, so the alignment is restored at every pass and the interface-file step only has to set the
// colour.
const PaddedLabelStyle kCenterNoBold{
    {8, 5, 8, 5}, onClearBackground<look<all, R, 14, centred>>, enableColour, [](PaddedLabel& l) {
      auto& self = static_cast<CenteredPaddedLabel&>(l);
      centre(l);
      l.setFont(self.fontStyle.value_or(regular(14)));
    }};
// This row and the three after it share one shape: the same look from code and from a file,
// centred again at each pass. They differ in insets and font size. Here only the top has an inset,
// so a text 17 points high reports 27 and is drawn in the lower 17.
const PaddedLabelStyle kUsername{{10, 0, 0, 0}, onClearBackground<centredMedium<14>>, centredMedium<14>, centre};
const PaddedLabelStyle kCenterResult{{10, 0, 10, 0}, onClearBackground<centredMedium<15>>, centredMedium<15>, centre};
const PaddedLabelStyle kMessageOtp{{10, 0, 0, 0}, onClearBackground<centredMedium<12>>, centredMedium<12>, centre};
const PaddedLabelStyle kCell{{5, 0, 5, 0}, onClearBackground<centredMedium<14>>, centredMedium<14>, centre};
// Unlike the rows above, the layout step also restores the font, so a different font set by the
// owner does not outlast the next pass.
const PaddedLabelStyle kTitleForm{eightTen, onClearBackground<centredMedium<15>>, centredMedium<15>,
                                  [](PaddedLabel& l) {
                                    centre(l);
                                    l.setFont(medium(15));
                                  }};
// No top inset: the text starts at the label's upper edge and the 10 spare points lie below it.
// `kErrors` and `kPinResult` use the same insets and differ in font and colour.
const PaddedLabelStyle kResult{{0, 10, 10, 10}, onClearBackground<centredMedium<12>>, centredMedium<12>, centre};
const PaddedLabelStyle kErrors{{0, 10, 10, 10},
                               onClearBackground<look<all, R, 10, centred, Colour::systemRed>>,
                               look<all, R, 10, centred, Colour::systemRed>,
                               centre};
const PaddedLabelStyle kPinResult{{0, 10, 10, 10},
                                  onClearBackground<look<all, M, 9, centred, Colour::red>>,
                                  look<all, M, 9, centred, Colour::red>,
                                  centre};
// Without a fit the label keeps its frame, and without a layout step the font or alignment can be
// changed later for good. The text colour is never set here and has to come from the file or the
// owner.
const PaddedLabelStyle kButtonHome{eightTen, onClearBackground<look<StandardText::withoutFit, M, 14, centred>>,
                                   look<StandardText::withoutFit, M, 14, centred>};
void emailRight(PaddedLabel& l) {
  applyStandardText(l, StandardText::withoutFit);
  // Must follow `applyStandardText`, which sets word wrapping. Lines may now break at any
  // character, so a long text without spaces fills each line.
  l.setLineBreakMode(NSLineBreakMode::byCharWrapping);
  clearBackground(l);
  l.setFont(regular(14));
  rightEnabled(l);
}
// Each pass restores line count, wrapping, shadow offset and the mask setting, but not font,
// colour or alignment; those last three can be changed after the set-up.
const PaddedLabelStyle kEmailRight{{10, 0, 10, 10}, emailRight, emailRight, [](PaddedLabel& l) {
                                     l.setNumberOfLines(0);
                                     l.setLineBreakMode(NSLineBreakMode::byCharWrapping);
                                     shadowOffsetZero(l);
                                     noMask(l);
                                   }};
// One function serves as both set-up and interface-file step, so a label from a file runs it
// twice; it only assigns fixed settings and fits the size, so the repeat is harmless.
constexpr auto onStackView = onClearBackground<look<all, R, 14, rightAligned, Colour::enable>>;
// Two classes are bound to this row, so a change here alters both. Its layout step only keeps the
// text on as many word-wrapped lines as it needs.
const PaddedLabelStyle kOnStackView{{5, 0, 0, 0}, onStackView, onStackView, linesWordWrap};
// The mask setting is kept, so these labels can be placed by frame. A label made in code has the
// 13-point font scaled for the user's text size; for one from a file the later step replaces it
// with the plain 13-point font.
const PaddedLabelStyle kLeft{eightTen,
                             [](PaddedLabel& l) {
                               applyStandardText(l, StandardText::keepingMask);
                               clearBackground(l);
                               l.setFont(UIFontMetrics(UIFontTextStyle::body).scaledFont(regular(13)));
                               adjusts(l);
                               left(l);
                             },
                             [](PaddedLabel& l) {
                               applyStandardText(l, StandardText::keepingMask);
                               l.setFont(regular(13));
                               left(l);
                             },
                             leftEnabled};
// The interface-file step sets no font, so Medium 15 from the set-up remains. It fits the size
// again, now with that font in place.
const PaddedLabelStyle kLeft2{
    eightTen, onClearBackground<look<StandardText::keepingMask, M, 15, leftAligned, Colour::kept, Adjusts::yes>>,
    [](PaddedLabel& l) {
      applyStandardText(l, StandardText::keepingMask);
      left(l);
    },
    leftEnabled};
// No step sets a font: it comes from the file or the owner and is not overwritten. Colour and
// centring return at every pass.
const PaddedLabelStyle kPushVc{{0, 10, 0, 10},
                               [](PaddedLabel& l) {
                                 applyStandardText(l, StandardText::withoutFit);
                                 clearBackground(l);
                                 centre(l);
                               },
                               [](PaddedLabel& l) {
                                 applyStandardText(l, StandardText::withoutFit);
                                 centre(l);
                               },
                               centreEnabled};
// Written out instead of calling `applyStandardText`, because that would allow any number of lines
// and switch off the mask's constraints; this label is limited to one line.
void listLeft(PaddedLabel& l) {
  l.setNumberOfLines(1);
  l.sizeToFit();
  removeTextShadow(l);
  clearBackground(l);
  l.setFont(regular(12));
  adjusts(l);
  left(l);
}
// Bound to both `inbox_left_label` and `orderlist_left_label`. The layout step runs last and
// decides what is seen: centred text in the enable colour, whatever alignment the set-up gave.
const PaddedLabelStyle kListLeft{{5, 10, 5, 10}, listLeft, nullptr, centreEnabled};
// The layout slot is empty because `inbox_right_label` overrides the layout hook without calling
// the base; a step put there would not run. With no set-up either, a label made in code gets no
// font from this row.
const PaddedLabelStyle kInboxRight{{0, 10, 0, 10}, nullptr, [](PaddedLabel& l) {
                                     l.setFont(medium(12));
                                     clearBackground(l);
                                   }};
// The right inset is 0, so right-aligned text ends exactly at the label's edge, and 3 points stay
// free below it. The size is not fitted here and is left to the layout around it.
const PaddedLabelStyle kOrderlistRight{{0, 10, 3, 0},
                                       [](PaddedLabel& l) {
                                         l.setNumberOfLines(1);
                                         removeTextShadow(l);
                                         clearBackground(l);
                                         l.setFont(regular(12));
                                         adjusts(l);
                                       },
                                       nullptr,
                                       rightEnabled};
// The size depends on how the label is made: 14 points in code, 12 from an interface file, where
// the second look runs after the set-up and replaces its font.
const PaddedLabelStyle kSupportTop{{2, 5, 2, 5}, onClearBackground<centredMedium<14>>, centredMedium<12>, centre};
const PaddedLabelStyle kSupportBot{{2, 5, 2, 5},
                                   onClearBackground<look<all, R, 12, centred, Colour::enable>>,
                                   look<all, R, 12, centred, Colour::enable>,
                                   centre};
// Colours are the reverse of the other small labels: the enable colour fills the background and
// the main background colour paints the text. The mask clips the label to its rounded corners. As
// all of this happens at layout, an owner's own font or colours are replaced at each pass.
const PaddedLabelStyle kInset{{3, 5, 3, 5}, nullptr, nullptr, [](PaddedLabel& l) {
                                l.setFont(medium(11));
                                l.setTextColor(mainBackgroundColor());
                                l.setBackgroundColor(enableTextColor());
                                l.layer()->setCornerRadius(5);
                                l.layer()->setMasksToBounds(true);
                              }};
// A red label with 2 points around the text: a digit of 6 by 12 reports 10 by 16. There is no
// layout step, so later changes by the owner stay, and the bounds do not alter the preferred
// width, which keeps the value the owner gives it.
const PaddedLabelStyle kNumberTransactionPadding{{2, 2, 2, 2},
                                                 [](PaddedLabel& l) {
                                                   l.setNumberOfLines(0);
                                                   l.sizeToFit();
                                                   removeTextShadow(l);
                                                   l.setBackgroundColor(UIColor::red());
                                                   l.setFont(regular(10));
                                                 },
                                                 [](PaddedLabel& l) {
                                                   enableColour(l);
                                                   l.setBackgroundColor(UIColor::red());
                                                   linesWordWrap(l);
                                                   l.sizeToFit();
                                                   removeTextShadow(l);
                                                 },
                                                 nullptr,
                                                 /*preferredWidthFollowsBounds=*/false};
// Only insets: the text settings are left entirely to whoever makes the label, and no step
// overwrites them.
const PaddedLabelStyle kToastMessage{{10, 10, 10, 10}};

// Title bands, field rows, cell texts and links.

void mainSetup(PaddedLabel& l) {
  l.setFont(medium(14));
  l.setNumberOfLines(0);
  l.sizeToFit();
  left(l);
  removeTextShadow(l);
}
// Leaves the alignment out, so in `kMain` the left alignment from the set-up remains.
void mainInterfaceFile(PaddedLabel& l) {
  l.setFont(medium(14));
  wordWrap(l);
  l.setNumberOfLines(0);
  removeTextShadow(l);
  l.sizeToFit();
}
// Both colours are asked for anew at each layout pass, so a changed palette shows at the next pass
// without the label being made again.
void band(PaddedLabel& l) {
  l.setBackgroundColor(enableTextColor());
  l.setTextColor(mainBackgroundColor());
}
const PaddedLabelStyle kMain{eightTen, mainSetup, mainInterfaceFile, band, false};
// Made in code, this label gets only its insets and the band colours. From a file both main steps
// run; `mainSetup` comes second because it adds the left alignment that the other lacks.
const PaddedLabelStyle kBottomLineTitleMain{eightTen, nullptr,
                                            [](PaddedLabel& l) {
                                              mainInterfaceFile(l);
                                              mainSetup(l);
                                            },
                                            band, false};
// Both steps give the full look, colour included, and nothing is restored at layout, so an owner
// may recolour the label for good. The last flag leaves the preferred width independent of the
// bounds.
const PaddedLabelStyle kVerticalTop{eightTen,
                                    [](PaddedLabel& l) {
                                      l.setFont(medium(14));
                                      clearBackground(l);
                                      linesWordWrap(l);
                                      l.sizeToFit();
                                      left(l);
                                      enableColour(l);
                                      shadowOffsetZero(l);
                                    },
                                    [](PaddedLabel& l) {
                                      enableColour(l);
                                      l.setFont(medium(14));
                                      wordWrap(l);
                                      l.setNumberOfLines(0);
                                      clearBackground(l);
                                      left(l);
                                      l.sizeToFit();
                                      shadowOffsetZero(l);
                                    },
                                    nullptr, false};
// The top inset is 0: placed directly under a `kVerticalTop` label, the gap between the two texts
// is that label's bottom inset, 8 points. Here the colour belongs to the layout step, so it is
// restored at each pass.
const PaddedLabelStyle kVerticalBot{{0, 10, 10, 10},
                                    [](PaddedLabel& l) {
                                      l.setFont(regular(14));
                                      clearBackground(l);
                                      linesWordWrap(l);
                                      l.sizeToFit();
                                      shadowOffsetZero(l);
                                      left(l);
                                    },
                                    [](PaddedLabel& l) {
                                      l.setFont(regular(14));
                                      wordWrap(l);
                                      l.setNumberOfLines(0);
                                      clearBackground(l);
                                      left(l);
                                      l.sizeToFit();
                                      shadowOffsetZero(l);
                                    },
                                    enableColour,
                                    false};
// The table-list labels' bottom inset is negative: the text sits 7 points lower at full height.
template <int size, NSTextAlignment alignment>
void tableListSetup(PaddedLabel& l) {
  l.setFont(medium(size));
  adjusts(l);
  clearBackground(l);
  // With a single line, word wrapping leaves out what does not fit and shows no ellipsis.
  l.setNumberOfLines(1);
  wordWrap(l);
  l.sizeToFit();
  align(l, alignment);
  noMask(l);
  removeTextShadow(l);
}
template <int size>
void tableListInterfaceFile(PaddedLabel& l) {
  noMask(l);
  l.setFont(medium(size));
  adjusts(l);
  wordWrap(l);
  l.setNumberOfLines(1);
  l.sizeToFit();
  removeTextShadow(l);
}
// The 7 and -7 cancel in the reported height but not in the drawing position: a text of 40 by 17
// reports 60 by 17 and is drawn from 7 points down. Changing one of the two alone would also
// change the row's height.
const PaddedLabelStyle kTableListLeft{{7, 10, -7, 10},
                                      tableListSetup<14, NSTextAlignment::left>,
                                      [](PaddedLabel& l) {
                                        tableListInterfaceFile<14>(l);
                                        left(l);
                                        removeTextShadow(l);
                                      },
                                      leftEnabled};
// The interface-file step sets no alignment; right alignment comes from the set-up and again from
// each layout pass.
const PaddedLabelStyle kTableListRight{
    {7, 10, -7, 10}, tableListSetup<12, NSTextAlignment::right>, tableListInterfaceFile<12>, rightEnabled};
// A set-up and nothing more: the look is given once, and every part of it can be changed
// afterwards. In a label from a file it replaces the file's own font, colour and alignment.
const PaddedLabelStyle kLeftCell{{10, 10, 10, 10}, [](PaddedLabel& l) {
                                   noMask(l);
                                   l.setFont(medium(14));
                                   clearBackground(l);
                                   linesWordWrap(l);
                                   enableColour(l);
                                   left(l);
                                   removeTextShadow(l);
                                   l.setClipsToBounds(true);
                                   adjusts(l);
                                 }};
// Unlike `kLeftCell`, the colour comes at layout and is restored at each pass, and the mask
// setting stays as it was.
const PaddedLabelStyle kRightCell{{10, 10, 10, 10},
                                  [](PaddedLabel& l) {
                                    l.setFont(regular(14));
                                    clearBackground(l);
                                    linesWordWrap(l);
                                    left(l);
                                    removeTextShadow(l);
                                    l.setClipsToBounds(true);
                                    adjusts(l);
                                  },
                                  nullptr,
                                  leftEnabled};
// Its font and text colour come from the interface file; it shows left-aligned text from its
// first layout pass on.
const PaddedLabelStyle kMessageCustom{{10, 8, 10, 8},
                                      nullptr,
                                      [](PaddedLabel& l) {
                                        noMask(l);
                                        linesWordWrap(l);
                                        l.sizeToFit();
                                        centre(l);
                                        removeTextShadow(l);
                                      },
                                      left};
// The layout step restores alignment, clear background and font but not the text colour. No step
// here sets that colour, so the owner can change it freely. The last flag gives the label a
// gradient layer, which the clear background leaves visible.
const PaddedLabelStyle kLabelChecked{eightTen,
                                     [](PaddedLabel& l) {
                                       l.setFont(medium(14));
                                       adjusts(l);
                                       clearBackground(l);
                                       linesWordWrap(l);
                                       l.sizeToFit();
                                       left(l);
                                       noMask(l);
                                       removeTextShadow(l);
                                     },
                                     nullptr,
                                     [](PaddedLabel& l) {
                                       left(l);
                                       clearBackground(l);
                                       l.setFont(medium(14));
                                     },
                                     true,
                                     true};
// The interface-file step leaves the background alone because the set-up, which runs first, has
// already cleared it. The colour arrives with the first layout pass.
const PaddedLabelStyle kCancel{eightTen,
                               [](PaddedLabel& l) {
                                 l.setFont(medium(14));
                                 adjusts(l);
                                 clearBackground(l);
                                 linesWordWrap(l);
                                 l.sizeToFit();
                                 centre(l);
                                 noMask(l);
                                 removeTextShadow(l);
                               },
                               [](PaddedLabel& l) {
                                 noMask(l);
                                 l.setFont(medium(14));
                                 adjusts(l);
                                 linesWordWrap(l);
                                 l.sizeToFit();
                                 centre(l);
                                 removeTextShadow(l);
                               },
                               centreEnabled};

}  // namespace

// The colour is both remembered and applied at once. It survives layout passes, since the layout
// steps of the two centred rows do not write a colour, but their interface-file step does: for a
// label from a file, call this after it has woken.
void CenteredPaddedLabel::setSetTextColor(const UIColor& color) {
  setTextColor_ = color;
  setTextColor(color);
}

// `enableColor` is filled once, when the label is made, while the steps in the table ask for the
// colour each time they run.
UILabelPadding::UILabelPadding(UIFactoryKey key) : PaddedLabel(key, kPadding), enableColor(enableTextColor()) {}
UILabel_InPlace_Button::UILabel_InPlace_Button(UIFactoryKey key)
    : PaddedLabel(key, kInPlaceButton), enableColor(enableTextColor()) {}
UILabelPadding_Center::UILabelPadding_Center(UIFactoryKey key) : CenteredPaddedLabel(key, kCenter) {}
UILabelPadding_Center_NoBold::UILabelPadding_Center_NoBold(UIFactoryKey key)
    : CenteredPaddedLabel(key, kCenterNoBold) {}

inbox_right_label::inbox_right_label(UIFactoryKey key) : PaddedLabel(key, kInboxRight) {}

// Replaces the table's layout step and does not call the base. Font and clear background are not
// repeated here, so they stay as the interface-file step or the owner left them.
void inbox_right_label::applyLayoutLook() {
  rightEnabled(*this);
  applyRowSettings();
}

// Runs at every layout pass through `applyLayoutLook`, so another line count or a text shadow set
// elsewhere lasts only until the next pass.
void inbox_right_label::applyRowSettings() {
  adjusts(*this);
  setNumberOfLines(1);
  layer()->setMasksToBounds(true);
  removeTextShadow(*this);
}

UILabelPadding_Setting::UILabelPadding_Setting(UIFactoryKey key) : PaddedLabel(key, kSetting) {}
UILabelPadding_Not_Trans::UILabelPadding_Not_Trans(UIFactoryKey key) : PaddedLabel(key, kNotTrans) {}
UsernameLabel::UsernameLabel(UIFactoryKey key) : PaddedLabel(key, kUsername) {}
UILabelPadding_Center_Result::UILabelPadding_Center_Result(UIFactoryKey key) : PaddedLabel(key, kCenterResult) {}
UILabel_message_otp::UILabel_message_otp(UIFactoryKey key) : PaddedLabel(key, kMessageOtp) {}
UILabelCell::UILabelCell(UIFactoryKey key) : PaddedLabel(key, kCell) {}
UILabel_title_form::UILabel_title_form(UIFactoryKey key) : PaddedLabel(key, kTitleForm) {}
UILabel_Result::UILabel_Result(UIFactoryKey key) : PaddedLabel(key, kResult) {}
UILabel_Errors::UILabel_Errors(UIFactoryKey key) : PaddedLabel(key, kErrors) {}
UILabel_Pin_Result::UILabel_Pin_Result(UIFactoryKey key) : PaddedLabel(key, kPinResult) {}
UILabel_Button_Home::UILabel_Button_Home(UIFactoryKey key) : PaddedLabel(key, kButtonHome) {}
UILabel_email_alignmentRight::UILabel_email_alignmentRight(UIFactoryKey key) : PaddedLabel(key, kEmailRight) {}
UILabel_left_padding_right_on_stackView::UILabel_left_padding_right_on_stackView(UIFactoryKey key)
    : PaddedLabel(key, kOnStackView) {}
UILabel_right_padding_left_on_stackView::UILabel_right_padding_left_on_stackView(UIFactoryKey key)
    : PaddedLabel(key, kOnStackView) {}
UILabelPadding_Left::UILabelPadding_Left(UIFactoryKey key) : PaddedLabel(key, kLeft) {}
UILabelPadding_Left_2::UILabelPadding_Left_2(UIFactoryKey key) : PaddedLabel(key, kLeft2) {}
UILabel_padding_push_vc::UILabel_padding_push_vc(UIFactoryKey key) : PaddedLabel(key, kPushVc) {}
inbox_left_label::inbox_left_label(UIFactoryKey key) : PaddedLabel(key, kListLeft) {}
orderlist_left_label::orderlist_left_label(UIFactoryKey key) : PaddedLabel(key, kListLeft) {}
orderlist_right_label::orderlist_right_label(UIFactoryKey key) : PaddedLabel(key, kOrderlistRight) {}
UILabel_support_info_top::UILabel_support_info_top(UIFactoryKey key) : PaddedLabel(key, kSupportTop) {}
UILabel_support_info_bot::UILabel_support_info_bot(UIFactoryKey key) : PaddedLabel(key, kSupportBot) {}
InsetLabel::InsetLabel(UIFactoryKey key) : PaddedLabel(key, kInset) {}
numberTransactionPadding::numberTransactionPadding(UIFactoryKey key) : PaddedLabel(key, kNumberTransactionPadding) {}
ToastMessage::ToastMessage(UIFactoryKey key) : PaddedLabel(key, kToastMessage) {}
UILabelPadding_Main::UILabelPadding_Main(UIFactoryKey key) : PaddedLabel(key, kMain) {}
UILabelBottomLineTitleMain::UILabelBottomLineTitleMain(UIFactoryKey key) : PaddedLabel(key, kBottomLineTitleMain) {}
UILabelPadding_inVertical_top::UILabelPadding_inVertical_top(UIFactoryKey key) : PaddedLabel(key, kVerticalTop) {}
UILabelPadding_inVertical_bot::UILabelPadding_inVertical_bot(UIFactoryKey key) : PaddedLabel(key, kVerticalBot) {}
UILabel_table_list_left::UILabel_table_list_left(UIFactoryKey key) : PaddedLabel(key, kTableListLeft) {}
UILabel_table_list_right::UILabel_table_list_right(UIFactoryKey key) : PaddedLabel(key, kTableListRight) {}
LeftCellLabel::LeftCellLabel(UIFactoryKey key) : PaddedLabel(key, kLeftCell) {}
RightCellLabel::RightCellLabel(UIFactoryKey key) : PaddedLabel(key, kRightCell) {}
MessageCustomLabel::MessageCustomLabel(UIFactoryKey key) : PaddedLabel(key, kMessageCustom) {}
label_checked::label_checked(UIFactoryKey key) : PaddedLabel(key, kLabelChecked) {}
UILabel_Cancel::UILabel_Cancel(UIFactoryKey key) : PaddedLabel(key, kCancel) {}

// Builds a container with a title label that fills it; the container's subview list keeps the
// label alive after the return. The title gets its band colours at the label's first layout pass.
std::shared_ptr<UIView> sectionTitleBand(const std::string& title, CGFloat width, CGFloat height) {
  auto band = UIView::make(CGRect{0, 0, width, height});
  auto label = UIView::make<UILabelPadding_Main>(CGRect{0, 0, width, height});
  label->setText(title);
  // The label's look sizes it to its text when it is made: the band is as wide as the table.
  label->setFrame(CGRect{0, 0, width, height});
  // Ties the label's width to the container: a band made 320 by 30 and later widened to 375 has a
  // label of 375 by 30. This needs the mask setting that `mainSetup` leaves untouched.
  label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  band->addSubview(label);
  return band;
}
