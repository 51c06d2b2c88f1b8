/*
 * Drives text fields through simulated taps, typing, pastes and key presses, and checks what they
 * send and in what order. A FieldScreen puts one field in a window and points its delegate, its
 * control-event actions and its backspace override at one shared journal of strings, so a single
 * comparison covers the sequence across all three. Tests clear the journal after setup steps such
 * as the focusing tap, so that a comparison sees only what follows. The last test adds
 * notification observers to follow the keyboard as well.
 */
#include "ControllerTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

#include <gtest/gtest.h>

namespace {
using Journal = std::vector<std::string>;

struct JournalDelegate : UITextFieldDelegate {
  std::shared_ptr<Journal> journal;
  // While unset it compares unequal to every string, so all edits are allowed. Setting it to ""
  // would refuse deletions, since a backspace asks with an empty replacement.
  std::optional<std::string> refuse;  // a replacement refused
  explicit JournalDelegate(std::shared_ptr<Journal> j) : journal(std::move(j)) {}
  bool textFieldShouldBeginEditing(UITextField&) override { return note("shouldBegin"); }
  void textFieldDidBeginEditing(UITextField&) override { note("didBegin"); }
  bool textFieldShouldEndEditing(UITextField&) override { return note("shouldEnd"); }
  void textFieldDidEndEditing(UITextField&) override { note("didEnd"); }
  // Logs before answering, so a refused edit still leaves its question in the journal. The range
  // refers to the text before the edit: a backspace at the end of "0912" logs "shouldChange 3,1
  // ''".
  bool textFieldShouldChangeCharacters(UITextField&, NSRange r, const std::string& s) override {
    note("shouldChange " + std::to_string(r.location) + "," + std::to_string(r.length) + " '" + s + "'");
    return s != refuse;
  }
  bool textFieldShouldReturn(UITextField&) override { return note("shouldReturn"); }
  // Only the start offset is logged, so a caret at 0 and a selection from 0 to 2 read the same
  // here.
  void textFieldDidChangeSelection(UITextField& f) override {
    note("selection " + std::to_string(f.selectedTextRange()->start.offset));
  }
  // Returns true so that the "should" methods can log and consent in one expression.
  bool note(const std::string& s) {
    journal->push_back(s);
    return true;
  }
};

/// A field whose backspace does more after the base, as an inset field does.
class AfterBaseField : public UITextField {
 public:
  using UITextField::UITextField;
  std::shared_ptr<Journal> journal;
  // Logged once the base call has returned, so its place in the journal shows that the base sent
  // its delegate and control events before returning. The journal pointer must be set before the
  // first backspace.
  void deleteBackward() override {
    UITextField::deleteBackward();
    journal->push_back("after base");
  }
};

struct FieldScreen : Screen {
  std::shared_ptr<AfterBaseField> field = UIView::make<AfterBaseField>(CGRect{20, 100, 300, 40});
  // The inherited journal can be used here because the Screen base is constructed before these
  // members.
  std::shared_ptr<JournalDelegate> delegate = std::make_shared<JournalDelegate>(journal);
  FieldScreen() {
    show(controller("root"));
    field->journal = journal;
    field->setDelegate(delegate);
    field->setPlaceholder("Phone");
    for (auto [event, name] : {std::pair{UIControlEventEditingDidBegin, "editingDidBegin"},
                               {UIControlEventEditingChanged, "editingChanged"},
                               {UIControlEventEditingDidEnd, "editingDidEnd"},
                               {UIControlEventEditingDidEndOnExit, "didEndOnExit"}}) {
      // A std::string makes the comparison and concatenation in the action work on text rather
      // than on pointers, and gives the action its own copy.
      std::string n = name;
      field->addAction(
          [this, n](UIControl& c) {
            // Only the changed event carries the text, as in "editingChanged '09'". The cast holds
            // because the action is added to a text field only.
            journal->push_back(n + (n == "editingChanged" ? " '" + static_cast<UITextField&>(c).text() + "'" : ""));
          },
          event);
    }
    rootViewController(*window)->view()->addSubview(field);
    driver.layout();
  }
};
}  // namespace

TEST(TextFieldTest, AUserEditAsksChangesMovesTheCaretAndReportsBeforeReturning) {
  FieldScreen s;
  ASSERT_TRUE(s.driver.tap(s.field));
  EXPECT_EQ(*s.journal, (Journal{"shouldBegin", "didBegin", "editingDidBegin"}));
  s.journal->clear();
  s.driver.type("09");
  // Each typed character is an edit of its own, so "09" gives two rounds of question, caret move
  // and event.
  EXPECT_EQ(*s.journal, (Journal{"shouldChange 0,0 '0'", "selection 1", "editingChanged '0'", "shouldChange 1,0 '9'",
                                 "selection 2", "editingChanged '09'"}));
  s.journal->clear();
  s.driver.paste("12");
  s.driver.backspace();
  // A paste is one edit however long: "12" moves the caret from 2 to 4 in one step.
  EXPECT_EQ(*s.journal, (Journal{"shouldChange 2,0 '12'", "selection 4", "editingChanged '0912'", "shouldChange 3,1 ''",
                                 "selection 3", "editingChanged '091'", "after base"}));
  // Over a selection, a backspace removes the selection and a paste replaces it.
  s.field->setSelectedTextRange(UITextRange{{0}, {2}});
  // Cleared after the selection is set, so that the first entry is the question asked by the
  // paste.
  s.journal->clear();
  s.driver.paste("+84");
  EXPECT_EQ(s.field->text(), "+841");
  EXPECT_EQ(s.journal->front(), "shouldChange 0,2 '+84'");
  // The "09" of "091" is replaced, and the caret lands after the three inserted characters, at 0 +
  // 3.
  EXPECT_EQ(s.field->selectedTextRange()->start.offset, 3u);
}

TEST(TextFieldTest, CodeChangesSendNothingAndARefusedEditChangesNothing) {
  FieldScreen s;
  s.driver.tap(s.field);
  s.journal->clear();
  s.field->setText("abc");
  s.field->setText(std::nullopt);
  EXPECT_EQ(s.field->text(), "");
  EXPECT_TRUE(s.journal->empty());

  s.delegate->refuse = "x";
  s.driver.type("x");
  EXPECT_EQ(s.field->text(), "");
  // Comparing the whole journal also proves that no selection or changed line follows the refusal.
  EXPECT_EQ(*s.journal, (Journal{"shouldChange 0,0 'x'"}));
}

TEST(TextFieldTest, UTF16RangesCountSurrogatePairsAsTwo) {
  FieldScreen s;
  s.driver.tap(s.field);
  s.driver.type("a\xF0\x9F\x98\x80");  // a, then one emoji (two UTF-16 units)
  EXPECT_EQ(s.field->endOfDocument().offset, 3u);
  s.journal->clear();
  s.driver.backspace();
  // The emoji fills units 1 and 2, so one backspace must ask for a range of length 2; a length of
  // 1 would split the surrogate pair.
  EXPECT_EQ(s.journal->front(), "shouldChange 1,2 ''");
  EXPECT_EQ(s.field->text(), "a");
}

TEST(TextFieldTest, TypingAndBackspaceGoByCharacter) {
  struct Case {
    const char* typed;
    std::vector<std::string> inserts;  // what each key press inserts
    const char* afterBackspace;
  };
  const Case cases[] = {
      {"a👍🏽", {"a", "👍🏽"}, "a"},                      // emoji and skin tone
      {"🇻🇳🇯🇵", {"🇻🇳", "🇯🇵"}, "🇻🇳"},                               // flags: pairs of regional indicators
      {"x👩‍👩‍👧", {"x", "👩‍👩‍👧"}, "x"},  // a family joined by zero-width joiners
      {"Vie\xCC\x82\xCC\x81t", {"V", "i", "e\xCC\x82\xCC\x81", "t"}, "Vie\xCC\x82\xCC\x81"},  // decomposed "ế"
      {"ế", {"ế"}, ""},
  };
  for (auto& c : cases) {
    // A new screen for each case starts from an empty field, so no text carries over.
    FieldScreen s;
    s.driver.tap(s.field);
    s.journal->clear();
    s.driver.type(c.typed);
    std::vector<std::string> inserts;
    // Takes the text between the quotes. In "shouldChange 0,0 'a'" the first quote is at 17 and
    // the size is 20, so one byte is taken from 18.
    for (auto& line : *s.journal)
      if (line.starts_with("shouldChange"))
        inserts.push_back(line.substr(line.find('\'') + 1, line.size() - line.find('\'') - 2));
    EXPECT_EQ(inserts, c.inserts) << c.typed;
    EXPECT_EQ(s.field->text(), c.typed);
    s.driver.backspace();
    EXPECT_EQ(s.field->text(), c.afterBackspace) << c.typed;
  }
  FieldScreen s;
  auto notes = UIView::make<UITextView>(CGRect{20, 200, 300, 100});
  rootViewController(*s.window)->view()->addSubview(notes);
  s.driver.tap(notes);
  s.driver.type("ok👍🏽");
  s.driver.backspace();
  EXPECT_EQ(notes->text(), "ok") << "a text view too";
}

TEST(TextFieldTest, ARoundedRectFieldInsetsItsTextAndShowsACaretWhileEditing) {
  FieldScreen s;
  s.field->setBorderStyle(UITextBorderStyle::roundedRect);
  s.driver.layout();
  EXPECT_EQ(s.field->displayLabel()->frame().minX(), 7) << "the placeholder stands off the border";
  EXPECT_EQ(s.field->displayLabel()->frame().maxX(), 300 - 7);
  EXPECT_EQ(s.field->layer()->cornerRadius(), 5);
  EXPECT_GT(s.field->layer()->borderWidth(), 0);
  ASSERT_TRUE(s.field->caretView());
  EXPECT_TRUE(s.field->caretView()->isHidden()) << "no caret before editing";

  s.driver.tap(s.field);
  auto caret = s.field->caretView();
  EXPECT_FALSE(caret->isHidden());
  EXPECT_NEAR(caret->frame().minX(), 7, 0.5) << "at the start of an empty field";
  EXPECT_EQ(caret->backgroundColor(), s.field->tintColor());
  s.driver.type("0912");
  // Measured from the label instead of written as a number, so the check doesn't depend on font
  // metrics.
  CGFloat typed = s.field->displayLabel()->intrinsicContentSize().width;
  EXPECT_NEAR(caret->frame().minX(), 7 + typed, 1) << "after the text";
  s.field->setSelectedTextRange(UITextRange{{2}, {2}});
  s.driver.layout();
  EXPECT_LT(caret->frame().minX(), 7 + typed - 5) << "it follows the selection";
  s.field->setSelectedTextRange(UITextRange{{0}, {4}});
  s.driver.layout();
  EXPECT_TRUE(caret->isHidden()) << "a selection shows no caret";
  s.field->resignFirstResponder();
  s.driver.layout();
  EXPECT_TRUE(caret->isHidden());
  EXPECT_EQ(s.field->displayLabel()->frame().minX(), 7) << "the text is inset too";
}

TEST(TextFieldTest, ReturnAndEndingSendInOrderAndTheKeyboardFollowsTheResponder) {
  FieldScreen s;
  std::vector<std::string> keyboard;
  CGRect endFrame;
  auto& center = NotificationCenter::defaultCenter();
  // Both observers are added before the tap, since the tap is what brings up the keyboard.
  auto t1 = center.addObserver(UIKeyboardWillShowNotification, nullptr, nullptr, [&](const Notification& n) {
    keyboard.push_back("willShow");
    endFrame = std::any_cast<CGRect>(n.userInfo.at(UIKeyboardFrameEndUserInfoKey));
  });
  auto t2 = center.addObserver(UIKeyboardWillHideNotification, nullptr, nullptr,
                               [&](const Notification&) { keyboard.push_back("willHide"); });
  s.driver.tap(s.field);
  // The keyboard sits at the bottom of a 390 by 844 area, so its top is at 508.
  EXPECT_EQ(endFrame, (CGRect{0, 844 - 336, 390, 336}));
  s.journal->clear();
  s.driver.pressReturn();
  s.field->resignFirstResponder();
  // Compared only after both calls, so this fixes the overall order and that the end is reported
  // once, not which call ended the editing.
  EXPECT_EQ(*s.journal, (Journal{"shouldReturn", "didEndOnExit", "shouldEnd", "didEnd", "editingDidEnd"}));
  EXPECT_EQ(keyboard, (std::vector<std::string>{"willShow", "willHide"}));
  EXPECT_FALSE(UIKeyboard::shared().isVisible());
  // The blocks hold references to locals of this test and the center is shared, so they must be
  // removed before returning. A failed EXPECT still reaches these lines; an ASSERT above would
  // skip them.
  center.removeObserver(t1);
  center.removeObserver(t2);
}
