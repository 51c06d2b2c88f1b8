// The platform classes' attribute tables: what an interface file may set on each, by the
// property's name, through its setter.

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

namespace {
// Names the exact vector type UINibCases takes, because a bare braced list passed to it gives the
// compiler nothing to deduce the enumeration from. The list is searched from the front with a
// case-sensitive compare, so if a name stood twice the first would win.
template <class E>
using Cases = std::vector<std::pair<std::string, E>>;

// Used by the label, the text field and the text view, so a name added here is accepted by all
// three. UINibCases takes its list by value, and each reader keeps its own copy. The vector is
// filled during static initialisation, so a registry has to be built after that for its copies to
// hold these names.
const Cases<NSTextAlignment> kAlignments = {{"left", NSTextAlignment::left},
                                            {"center", NSTextAlignment::center},
                                            {"right", NSTextAlignment::right},
                                            {"justified", NSTextAlignment::justified},
                                            {"natural", NSTextAlignment::natural}};

// A setter taking a control state: the attribute sets it for `state`.
template <class T, class V>
std::function<void(T&, V)> forState(void (T::*setter)(V, unsigned), unsigned state) {
  // Binds the state now and takes the value later, which turns a two-argument setter into the
  // one-value function that property stores. V is deduced from the setter's first parameter and
  // later held in a std::optional, so this fits setters that take their value by value, not by
  // reference.
  return [setter, state](T& t, V v) { (t.*setter)(std::move(v), state); };
}
}  // namespace

// Runs as the last step of the constructor. Each property call stores a pair under its key: a
// check that only parses the text, and an apply step that casts the object, parses again and calls
// the setter. Text that does not parse returns false before the setter is reached, so the object
// keeps its old value. Without a reader argument the text goes to NSCoder::readValue, and a type
// that has no form there refuses all text. The order of the keys in a chain has no effect unless
// one is repeated, when the later one wins.
void UIClassRegistry::registerBuiltinAttributes() {
  // The written return type matters: without it the lambda would return a copy of the entry, and
  // the properties added to it would be lost. at() throws std::out_of_range for a class that is
  // not registered, so a new table here needs its class registered earlier.
  auto entry = [this](const std::type_info& type) -> UIClassInfo& { return classes_.at(UIClassNameOf(type)); };

  // These keys reach every registered view class through the superclass chain, unless a class
  // nearer to the object has the same key. A plain one-argument setter is passed by address and
  // its value type deduced. Where the call needs a second argument or goes through the layer, a
  // lambda is used, and the object and value types are spelled out because they cannot be deduced
  // from a lambda. Case names must match exactly: "top" is a content mode, "Top" is refused.
  // Border and shadow colours are read as UIColor and turned into the layer's colour type when
  // applied.
  entry(typeid(UIView))
      .property("frame", &UIView::setFrame)
      .property("tag", &UIView::setTag)
      .property("identifier", &UIView::setAccessibilityIdentifier)
      .property("accessibilityLabel", &UIView::setAccessibilityLabel)
      .property("hidden", &UIView::setHidden)
      .property("alpha", &UIView::setAlpha)
      .property("opaque", &UIView::setOpaque)
      .property("backgroundColor", &UIView::setBackgroundColor)
      .property("tintColor", &UIView::setTintColor)
      .property("userInteractionEnabled", &UIView::setUserInteractionEnabled)
      .property("multipleTouchEnabled", &UIView::setMultipleTouchEnabled)
      .property("exclusiveTouch", &UIView::setExclusiveTouch)
      .property("clipsToBounds", &UIView::setClipsToBounds)
      .property("contentMode", &UIView::setContentMode,
                UINibCases(Cases<UIViewContentMode>{{"scaleToFill", UIViewContentMode::scaleToFill},
                                                    {"scaleAspectFit", UIViewContentMode::scaleAspectFit},
                                                    {"scaleAspectFill", UIViewContentMode::scaleAspectFill},
                                                    {"redraw", UIViewContentMode::redraw},
                                                    {"center", UIViewContentMode::center},
                                                    {"top", UIViewContentMode::top},
                                                    {"bottom", UIViewContentMode::bottom},
                                                    {"left", UIViewContentMode::left},
                                                    {"right", UIViewContentMode::right},
                                                    {"topLeft", UIViewContentMode::topLeft},
                                                    {"topRight", UIViewContentMode::topRight},
                                                    {"bottomLeft", UIViewContentMode::bottomLeft},
                                                    {"bottomRight", UIViewContentMode::bottomRight}}))
      .property("translatesAutoresizingMaskIntoConstraints", &UIView::setTranslatesAutoresizingMaskIntoConstraints)
      .property("autoresizingMask", &UIView::setAutoresizingMask)
      .property("layoutMargins", &UIView::setLayoutMargins)
      .property("semanticContentAttribute", &UIView::setSemanticContentAttribute,
                UINibCases(Cases<UISemanticContentAttribute>{
                    {"unspecified", UISemanticContentAttribute::unspecified},
                    {"forceLeftToRight", UISemanticContentAttribute::forceLeftToRight},
                    {"forceRightToLeft", UISemanticContentAttribute::forceRightToLeft}}))
      .property("overrideUserInterfaceStyle", &UIView::setOverrideUserInterfaceStyle,
                UINibCases(Cases<UIUserInterfaceStyle>{{"unspecified", UIUserInterfaceStyle::unspecified},
                                                       {"light", UIUserInterfaceStyle::light},
                                                       {"dark", UIUserInterfaceStyle::dark}}))
      .property<UIView, UILayoutPriority>(
          "horizontalHuggingPriority",
          [](UIView& v, UILayoutPriority p) { v.setContentHuggingPriority(p, NSLayoutConstraintAxis::horizontal); })
      .property<UIView, UILayoutPriority>(
          "verticalHuggingPriority",
          [](UIView& v, UILayoutPriority p) { v.setContentHuggingPriority(p, NSLayoutConstraintAxis::vertical); })
      .property<UIView, UILayoutPriority>("horizontalCompressionResistancePriority",
                                          [](UIView& v, UILayoutPriority p) {
                                            // The setter wants an axis besides the value, and an
                                            // attribute carries one value, so the axis is fixed by
                                            // the attribute's name. The hugging pair above works
                                            // the same way.
                                            v.setContentCompressionResistancePriority(
                                                p, NSLayoutConstraintAxis::horizontal);
                                          })
      .property<UIView, UILayoutPriority>("verticalCompressionResistancePriority",
                                          [](UIView& v, UILayoutPriority p) {
                                            // Passes the other axis to the same setter. A file
                                            // that wants both directions gives both attributes, as
                                            // neither key stands for the two together.
                                            v.setContentCompressionResistancePriority(p,
                                                                                      NSLayoutConstraintAxis::vertical);
                                          })
      // The layer's looks, as the platform's files give them.
      .property<UIView, CGFloat>("cornerRadius", [](UIView& v, CGFloat r) { v.layer()->setCornerRadius(r); })
      .property<UIView, CGFloat>("borderWidth", [](UIView& v, CGFloat w) { v.layer()->setBorderWidth(w); })
      .property<UIView, UIColor>("borderColor", [](UIView& v, UIColor c) { v.layer()->setBorderColor(c.cgColor()); })
      .property<UIView, UIColor>("shadowColor", [](UIView& v, UIColor c) { v.layer()->setShadowColor(c.cgColor()); })
      .property<UIView, float>("shadowOpacity", [](UIView& v, float o) { v.layer()->setShadowOpacity(o); })
      .property<UIView, CGFloat>("shadowRadius", [](UIView& v, CGFloat r) { v.layer()->setShadowRadius(r); })
      .property<UIView, CGSize>("shadowOffset", [](UIView& v, CGSize s) { v.layer()->setShadowOffset(s); });

  // "shadowColor" and "shadowOffset" hide the UIView keys of the same names, so on a label they go
  // to the label's setters and not to the layer. "shadowOpacity" and "shadowRadius" have no entry
  // here and still reach the layer. "enabled" and "highlighted" are listed because a label
  // descends from UIView directly and gets nothing from the UIControl table. The text keys are
  // likewise the label's own: other text classes have separate tables.
  entry(typeid(UILabel))
      .property("text", &UILabel::setText)
      .property("font", &UILabel::setFont)
      .property("textColor", &UILabel::setTextColor)
      .property("textAlignment", &UILabel::setTextAlignment, UINibCases(kAlignments))
      .property("numberOfLines", &UILabel::setNumberOfLines)
      .property("lineBreakMode", &UILabel::setLineBreakMode,
                UINibCases(Cases<NSLineBreakMode>{{"byWordWrapping", NSLineBreakMode::byWordWrapping},
                                                  {"byCharWrapping", NSLineBreakMode::byCharWrapping},
                                                  {"byClipping", NSLineBreakMode::byClipping},
                                                  {"byTruncatingHead", NSLineBreakMode::byTruncatingHead},
                                                  {"byTruncatingTail", NSLineBreakMode::byTruncatingTail},
                                                  {"byTruncatingMiddle", NSLineBreakMode::byTruncatingMiddle}}))
      .property("adjustsFontSizeToFitWidth", &UILabel::setAdjustsFontSizeToFitWidth)
      .property("minimumScaleFactor", &UILabel::setMinimumScaleFactor)
      .property("minimumFontSize", &UILabel::setMinimumFontSize)
      .property("adjustsFontForContentSizeCategory", &UILabel::setAdjustsFontForContentSizeCategory)
      .property("baselineAdjustment", &UILabel::setBaselineAdjustment,
                UINibCases(Cases<UIBaselineAdjustment>{{"alignBaselines", UIBaselineAdjustment::alignBaselines},
                                                       {"alignCenters", UIBaselineAdjustment::alignCenters},
                                                       {"none", UIBaselineAdjustment::none}}))
      .property("preferredMaxLayoutWidth", &UILabel::setPreferredMaxLayoutWidth)
      .property("shadowColor", &UILabel::setShadowColor)
      .property("shadowOffset", &UILabel::setShadowOffset)
      .property("highlightedTextColor", &UILabel::setHighlightedTextColor)
      .property("highlighted", &UILabel::setHighlighted)
      .property("enabled", &UILabel::setEnabled);

  // "left" and "leading" are separate cases, as are "right" and "trailing". The reader passes on
  // the case as written and does not turn one into the other by layout direction. The list may be
  // local because UINibCases keeps a copy that outlives this function.
  const Cases<UIControlContentHorizontalAlignment> horizontal = {
      {"center", UIControlContentHorizontalAlignment::center},
      {"left", UIControlContentHorizontalAlignment::left},
      {"right", UIControlContentHorizontalAlignment::right},
      {"fill", UIControlContentHorizontalAlignment::fill},
      {"leading", UIControlContentHorizontalAlignment::leading},
      {"trailing", UIControlContentHorizontalAlignment::trailing}};
  // Buttons, text fields, date pickers and refresh controls find these keys through their
  // superclass. For "enabled" on a UIButton, the search misses in the button's table, moves up to
  // UIControl and stops there. Renaming or removing a key here therefore changes what files may
  // set on all of them.
  entry(typeid(UIControl))
      .property("enabled", &UIControl::setEnabled)
      .property("selected", &UIControl::setSelected)
      .property("highlighted", &UIControl::setHighlighted)
      .property("contentHorizontalAlignment", &UIControl::setContentHorizontalAlignment, UINibCases(horizontal))
      .property(
          "contentVerticalAlignment", &UIControl::setContentVerticalAlignment,
          UINibCases(Cases<UIControlContentVerticalAlignment>{{"center", UIControlContentVerticalAlignment::center},
                                                              {"top", UIControlContentVerticalAlignment::top},
                                                              {"bottom", UIControlContentVerticalAlignment::bottom},
                                                              {"fill", UIControlContentVerticalAlignment::fill}}));

  // Each attribute name stands for a setter and one control state: "title" calls setTitle with the
  // normal state, "selectedTitle" calls it with the selected state. The states are passed one at a
  // time, so a file gives one attribute for each state it wants to set. A further state, such as a
  // highlighted background image, needs an entry of its own. "font" is set on the title label,
  // which is dereferenced directly, so the button must have that label by the time attributes are
  // applied.
  entry(typeid(UIButton))
      .property("title", forState(&UIButton::setTitle, UIControlStateNormal))
      .property("highlightedTitle", forState(&UIButton::setTitle, UIControlStateHighlighted))
      .property("selectedTitle", forState(&UIButton::setTitle, UIControlStateSelected))
      .property("disabledTitle", forState(&UIButton::setTitle, UIControlStateDisabled))
      .property("titleColor", forState(&UIButton::setTitleColor, UIControlStateNormal))
      .property("highlightedTitleColor", forState(&UIButton::setTitleColor, UIControlStateHighlighted))
      .property("selectedTitleColor", forState(&UIButton::setTitleColor, UIControlStateSelected))
      .property("disabledTitleColor", forState(&UIButton::setTitleColor, UIControlStateDisabled))
      .property("image", forState(&UIButton::setImage, UIControlStateNormal))
      .property("highlightedImage", forState(&UIButton::setImage, UIControlStateHighlighted))
      .property("selectedImage", forState(&UIButton::setImage, UIControlStateSelected))
      .property("backgroundImage", forState(&UIButton::setBackgroundImage, UIControlStateNormal))
      .property<UIButton, UIFont>("font", [](UIButton& b, UIFont f) { b.titleLabel()->setFont(f); })
      .property("contentEdgeInsets", &UIButton::setContentEdgeInsets)
      .property("titleEdgeInsets", &UIButton::setTitleEdgeInsets)
      .property("imageEdgeInsets", &UIButton::setImageEdgeInsets)
      .property("adjustsImageWhenHighlighted", &UIButton::setAdjustsImageWhenHighlighted)
      .property("adjustsImageWhenDisabled", &UIButton::setAdjustsImageWhenDisabled);

  // "highlighted" has its own entry because an image view is not a control. "highlightedImage" is
  // also a button key, but the two never meet: the search starts from the object's class, and
  // neither class is an ancestor of the other. An image text that cannot be read is refused, and
  // the view keeps the image it had.
  entry(typeid(UIImageView))
      .property("image", &UIImageView::setImage)
      .property("highlightedImage", &UIImageView::setHighlightedImage)
      .property("highlighted", &UIImageView::setHighlighted);

  // Serves both the left and the right view, so the two sides accept the same words.
  const Cases<UITextFieldViewMode> viewModes = {{"never", UITextFieldViewMode::never},
                                                {"whileEditing", UITextFieldViewMode::whileEditing},
                                                {"unlessEditing", UITextFieldViewMode::unlessEditing},
                                                {"always", UITextFieldViewMode::always}};
  // Keys such as "enabled" and "contentVerticalAlignment" are not repeated here, as they come from
  // UIControl. "default" and "continue" are C++ keywords, so their enumerators end in an
  // underscore while files use the plain word. "yes" and "no" for autocorrection are case names
  // and not booleans, so "true" is refused there. "textContentType" has no case list and depends
  // on NSCoder::readValue knowing its type.
  entry(typeid(UITextField))
      .property("text", &UITextField::setText)
      .property("placeholder", &UITextField::setPlaceholder)
      .property("font", &UITextField::setFont)
      .property("textColor", &UITextField::setTextColor)
      .property("textAlignment", &UITextField::setTextAlignment, UINibCases(kAlignments))
      .property("borderStyle", &UITextField::setBorderStyle,
                UINibCases(Cases<UITextBorderStyle>{{"none", UITextBorderStyle::none},
                                                    {"line", UITextBorderStyle::line},
                                                    {"bezel", UITextBorderStyle::bezel},
                                                    {"roundedRect", UITextBorderStyle::roundedRect}}))
      .property("keyboardType", &UITextField::setKeyboardType,
                UINibCases(Cases<UIKeyboardType>{{"default", UIKeyboardType::default_},
                                                 {"asciiCapable", UIKeyboardType::asciiCapable},
                                                 {"numbersAndPunctuation", UIKeyboardType::numbersAndPunctuation},
                                                 {"URL", UIKeyboardType::URL},
                                                 {"numberPad", UIKeyboardType::numberPad},
                                                 {"phonePad", UIKeyboardType::phonePad},
                                                 {"namePhonePad", UIKeyboardType::namePhonePad},
                                                 {"emailAddress", UIKeyboardType::emailAddress},
                                                 {"decimalPad", UIKeyboardType::decimalPad}}))
      .property("returnKeyType", &UITextField::setReturnKeyType,
                UINibCases(Cases<UIReturnKeyType>{{"default", UIReturnKeyType::default_},
                                                  {"go", UIReturnKeyType::go},
                                                  {"google", UIReturnKeyType::google},
                                                  {"join", UIReturnKeyType::join},
                                                  {"next", UIReturnKeyType::next},
                                                  {"route", UIReturnKeyType::route},
                                                  {"search", UIReturnKeyType::search},
                                                  {"send", UIReturnKeyType::send},
                                                  {"yahoo", UIReturnKeyType::yahoo},
                                                  {"done", UIReturnKeyType::done},
                                                  {"emergencyCall", UIReturnKeyType::emergencyCall},
                                                  {"continue", UIReturnKeyType::continue_}}))
      .property("textContentType", &UITextField::setTextContentType)
      .property("autocorrectionType", &UITextField::setAutocorrectionType,
                UINibCases(Cases<UITextAutocorrectionType>{{"default", UITextAutocorrectionType::default_},
                                                           {"no", UITextAutocorrectionType::no},
                                                           {"yes", UITextAutocorrectionType::yes}}))
      .property("autocapitalizationType", &UITextField::setAutocapitalizationType,
                UINibCases(Cases<UITextAutocapitalizationType>{
                    {"none", UITextAutocapitalizationType::none},
                    {"words", UITextAutocapitalizationType::words},
                    {"sentences", UITextAutocapitalizationType::sentences},
                    {"allCharacters", UITextAutocapitalizationType::allCharacters}}))
      .property("secureTextEntry", &UITextField::setSecureTextEntry)
      .property("adjustsFontSizeToFitWidth", &UITextField::setAdjustsFontSizeToFitWidth)
      .property("leftViewMode", &UITextField::setLeftViewMode, UINibCases(viewModes))
      .property("rightViewMode", &UITextField::setRightViewMode, UINibCases(viewModes));

  // Table views and text views inherit these keys, so a "contentInset" on either is applied
  // through this entry; the cast to UIScrollView succeeds for both. "contentOffset" uses a lambda
  // that calls the setter with the point alone, where the other keys pass the setter's address.
  entry(typeid(UIScrollView))
      .property<UIScrollView, CGPoint>("contentOffset", [](UIScrollView& s, CGPoint p) { s.setContentOffset(p); })
      .property("contentSize", &UIScrollView::setContentSize)
      .property("contentInset", &UIScrollView::setContentInset)
      .property("bounces", &UIScrollView::setBounces)
      .property("scrollEnabled", &UIScrollView::setScrollEnabled)
      .property("showsVerticalScrollIndicator", &UIScrollView::setShowsVerticalScrollIndicator)
      .property("showsHorizontalScrollIndicator", &UIScrollView::setShowsHorizontalScrollIndicator)
      .property("pagingEnabled", &UIScrollView::setPagingEnabled);

  // A text view descends from UIScrollView and not from UIControl or UITextField. It therefore
  // repeats the text keys it shares with the field, takes its scrolling keys from the table above,
  // and is switched with "editable" and "selectable", as the control's "enabled" is not on its
  // chain.
  entry(typeid(UITextView))
      .property("text", &UITextView::setText)
      .property("font", &UITextView::setFont)
      .property("textColor", &UITextView::setTextColor)
      .property("textAlignment", &UITextView::setTextAlignment, UINibCases(kAlignments))
      .property("editable", &UITextView::setEditable)
      .property("selectable", &UITextView::setSelectable)
      .property("textContainerInset", &UITextView::setTextContainerInset);

  // "fill" appears under both distribution and alignment. Each key has its own reader and
  // enumeration, so the word is resolved separately for each. The alignment reader does not look
  // at the axis: "top" and "leading" are both accepted for either axis and handed to the setter as
  // they stand. That also means the check of a value gives the same answer whichever attribute is
  // applied first.
  entry(typeid(UIStackView))
      .property("axis", &UIStackView::setAxis,
                UINibCases(Cases<NSLayoutConstraintAxis>{{"horizontal", NSLayoutConstraintAxis::horizontal},
                                                         {"vertical", NSLayoutConstraintAxis::vertical}}))
      .property(
          "distribution", &UIStackView::setDistribution,
          UINibCases(Cases<UIStackViewDistribution>{{"fill", UIStackViewDistribution::fill},
                                                    {"fillEqually", UIStackViewDistribution::fillEqually},
                                                    {"fillProportionally", UIStackViewDistribution::fillProportionally},
                                                    {"equalSpacing", UIStackViewDistribution::equalSpacing},
                                                    {"equalCentering", UIStackViewDistribution::equalCentering}}))
      .property("alignment", &UIStackView::setAlignment,
                UINibCases(Cases<UIStackViewAlignment>{{"fill", UIStackViewAlignment::fill},
                                                       {"leading", UIStackViewAlignment::leading},
                                                       {"top", UIStackViewAlignment::top},
                                                       {"firstBaseline", UIStackViewAlignment::firstBaseline},
                                                       {"center", UIStackViewAlignment::center},
                                                       {"trailing", UIStackViewAlignment::trailing},
                                                       {"bottom", UIStackViewAlignment::bottom},
                                                       {"lastBaseline", UIStackViewAlignment::lastBaseline}}))
      .property("spacing", &UIStackView::setSpacing)
      .property("layoutMarginsRelativeArrangement", &UIStackView::setLayoutMarginsRelativeArrangement);

  // Adds to the scroll view's keys, so "bounces" and "contentInset" work on a table without being
  // listed. The separator style knows two words; anything else is refused and leaves the style as
  // it was. The row, header and footer heights are independent keys, and setting one does not call
  // the setter of another.
  entry(typeid(UITableView))
      .property("allowsSelection", &UITableView::setAllowsSelection)
      .property("rowHeight", &UITableView::setRowHeight)
      .property("estimatedRowHeight", &UITableView::setEstimatedRowHeight)
      .property("sectionHeaderHeight", &UITableView::setSectionHeaderHeight)
      .property("sectionFooterHeight", &UITableView::setSectionFooterHeight)
      .property("sectionHeaderTopPadding", &UITableView::setSectionHeaderTopPadding)
      .property(
          "separatorStyle", &UITableView::setSeparatorStyle,
          UINibCases(Cases<UITableViewCellSeparatorStyle>{{"none", UITableViewCellSeparatorStyle::none},
                                                          {"singleLine", UITableViewCellSeparatorStyle::singleLine}}))
      .property("separatorColor", &UITableView::setSeparatorColor);

  // A cell is a plain view on the chain, so it has the UIView keys but none of the table's or the
  // scroll view's. "none" is valid for both the accessory and the selection style and maps to a
  // different enumeration in each. "default" again maps to an enumerator with a trailing
  // underscore.
  entry(typeid(UITableViewCell))
      .property("reuseIdentifier", &UITableViewCell::setReuseIdentifier)
      .property("accessoryType", &UITableViewCell::setAccessoryType,
                UINibCases(Cases<UITableViewCellAccessoryType>{
                    {"none", UITableViewCellAccessoryType::none},
                    {"disclosureIndicator", UITableViewCellAccessoryType::disclosureIndicator},
                    {"detailDisclosureButton", UITableViewCellAccessoryType::detailDisclosureButton},
                    {"checkmark", UITableViewCellAccessoryType::checkmark},
                    {"detailButton", UITableViewCellAccessoryType::detailButton}}))
      .property("selectionStyle", &UITableViewCell::setSelectionStyle,
                UINibCases(Cases<UITableViewCellSelectionStyle>{{"none", UITableViewCellSelectionStyle::none},
                                                                {"blue", UITableViewCellSelectionStyle::blue},
                                                                {"gray", UITableViewCellSelectionStyle::gray},
                                                                {"default", UITableViewCellSelectionStyle::default_}}));

  // Only "medium" and "large" are read as styles. Any other word makes the apply step return false
  // without calling setStyle.
  entry(typeid(UIActivityIndicatorView))
      .property("style", &UIActivityIndicatorView::setStyle,
                UINibCases(Cases<UIActivityIndicatorViewStyle>{{"medium", UIActivityIndicatorViewStyle::medium},
                                                               {"large", UIActivityIndicatorViewStyle::large}}))
      .property("color", &UIActivityIndicatorView::setColor)
      .property("hidesWhenStopped", &UIActivityIndicatorView::setHidesWhenStopped);

  // The lambda passes the value alone to setProgress, so text that reads as 0.5 becomes
  // setProgress(0.5). This code puts no limits on the number; it reaches the setter as read.
  entry(typeid(UIProgressView))
      .property<UIProgressView, float>("progress", [](UIProgressView& p, float v) { p.setProgress(v); })
      .property("progressTintColor", &UIProgressView::setProgressTintColor)
      .property("trackTintColor", &UIProgressView::setTrackTintColor);

  // The navigation, alert and tab bar controllers inherit this key. The entry is edited in place
  // because the constructor has already put the "view" outlet in it, and registering the class
  // again would clear that. Controllers have a chain apart from the views, so view keys such as
  // "tag" are not found on them.
  entry(typeid(UIViewController)).property("title", &UIViewController::setTitle);

  // This class is registered here and not with the other built-in views, so it must go through
  // registerClass: entry() would throw for it. The call starts from an empty entry, which is why
  // the properties are chained after it. The UIView keys, "tintColor" among them, come through the
  // superclass.
  registerClass<UINavigationBar, UIView>()
      .property("translucent", &UINavigationBar::setTranslucent)
      .property("barTintColor", &UINavigationBar::setBarTintColor);
  // A plain class records no superclass, so the search ends at this table and no key is inherited.
  // Its objects are made by makePlain, as the two responder makers stay empty. The cast in the
  // apply step is a std::any_cast, which matches only the exact type: an item held as a shared_ptr
  // to a derived class would not be recognised, unlike a view, which is cast dynamically.
  registerPlainClass<UINavigationItem>()
      .property("title", &UINavigationItem::setTitle)
      .property("backButtonTitle", &UINavigationItem::setBackButtonTitle)
      .property("hidesBackButton", &UINavigationItem::setHidesBackButton)
      .property("leftItemsSupplementBackButton", &UINavigationItem::setLeftItemsSupplementBackButton);
  // "enabled" and "tag" are listed although controls and views have keys of those names, because a
  // bar button item is neither and inherits nothing. The style accepts exactly "plain" and "done".
  registerPlainClass<UIBarButtonItem>()
      .property("title", &UIBarButtonItem::setTitle)
      .property("image", &UIBarButtonItem::setImage)
      .property("style", &UIBarButtonItem::setStyle,
                UINibCases(Cases<UIBarButtonItemStyle>{{"plain", UIBarButtonItemStyle::plain},
                                                       {"done", UIBarButtonItemStyle::done}}))
      .property("enabled", &UIBarButtonItem::setEnabled)
      .property("tag", &UIBarButtonItem::setTag);
}
