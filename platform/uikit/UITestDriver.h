#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIAlertController;
class UIDatePicker;
class UIPickerView;
class UIScrollView;
class UITextField;
class UIViewController;

/// How tests use screens, as a person would: find what is shown, touch it, type, and let time
/// pass on the manual clock. Acts on the key window unless given one. Every action ends with the
/// main queue drained and a layout pass, so what a test reads next is what a person would see.
class UITestDriver {
 public:
  struct Query {
    std::optional<std::string> text{};        // a label's text, a button's title, a field's text or placeholder
    std::optional<std::string> className{};   // exact class name, or a subclass's registered name
    std::optional<std::string> identifier{};  // accessibility identifier
    std::optional<int> tag{};
    bool visibleOnly = true;
    /// Also views that a presented controller (an alert among them) lies over.
    bool includeCovered = false;
  };

  explicit UITestDriver(std::shared_ptr<UIWindow> window = nullptr) : window_(std::move(window)) {}
  std::shared_ptr<UIWindow> window() const;

  // Finding.
  /// In drawing order; views under a presented controller's view are left out unless asked for.
  std::vector<std::shared_ptr<UIView>> findAll(const Query& query) const;
  std::shared_ptr<UIView> find(const Query& query) const;
  std::shared_ptr<UIView> findText(const std::string& text) const {
    Query q;
    q.text = text;
    return find(q);
  }
  std::shared_ptr<UIView> findIdentifier(const std::string& id) const {
    Query q;
    q.identifier = id;
    return find(q);
  }
  template <class T>
  std::shared_ptr<T> findClass(bool visibleOnly = true) const {
    Query q;
    q.visibleOnly = visibleOnly;
    for (auto& v : findAll(q))
      if (auto t = std::dynamic_pointer_cast<T>(v)) return t;
    return nullptr;
  }
  /// Shown: in a window, neither it nor an ancestor hidden or transparent, not clipped away.
  static bool isVisible(const UIView& view);
  /// What a person reads on the view (nothing for views without text).
  static std::optional<std::string> textOf(const UIView& view);
  /// Every text the view shows: its own, and for a control other than a text field the texts of
  /// the shown labels it holds (a button's title label, a key's digit), not those of a control
  /// inside it.
  static std::vector<std::string> textsShown(const UIView& view);
  /// The shown, uncovered views a person names by `text`, in drawing order: a control by any text
  /// it shows (the control, not its label), any other view by its own text. Those that show it
  /// exactly; when none does, those that show it in another case.
  std::vector<std::shared_ptr<UIView>> findAllShowing(const std::string& text) const;
  /// The front-most of them.
  std::shared_ptr<UIView> findShowing(const std::string& text) const;

  // Acting. False when there was nothing to act on.
  /// Touches the middle of `view`; false, touching nothing, when it is not shown or something else
  /// lies over that point (a view that takes no touches passes it to its container), or while the
  /// phone ignores touches (a navigation, presentation or dismissal under way).
  bool tap(const std::shared_ptr<UIView>& view);
  /// True while the phone ignores new touches.
  static bool isIgnoringTouches();
  /// Touches the window at that point; false, touching nothing, while the phone ignores touches.
  bool tap(CGPoint pointInWindow);
  bool tapText(const std::string& text) { return tap(findText(text)); }
  /// A drag from `from` by `delta` in `steps` moves, `seconds` long on the clock.
  void swipe(CGPoint from, CGPoint delta, double seconds = 0.2, int steps = 5);
  /// Types into the first responder one character at a time.
  bool type(const std::string& text);
  bool paste(const std::string& text);
  bool backspace(int times = 1);
  bool pressReturn();
  bool scroll(const std::shared_ptr<UIScrollView>& view, CGPoint delta);
  /// Spins the picker to `row` as a person would.
  bool pick(const std::shared_ptr<UIPickerView>& picker, long row);
  bool pickDate(const std::shared_ptr<UIDatePicker>& picker, Date date);
  /// Taps the action titled `title` of the alert on top and waits until it is gone.
  bool tapAlertAction(const std::string& title);
  /// Fires `selector` on `target` through the class registry, as an interface file's action would.
  bool fireAction(const std::shared_ptr<UIResponder>& target, const std::string& className, const std::string& selector,
                  UIResponder* sender = nullptr);

  /// A touch sequence by hand, for screens that read each phase (points in window coordinates).
  void touchDown(CGPoint point);
  void touchMove(CGPoint point);
  void touchUp(CGPoint point);
  /// The system takes the touch in progress away (a call, an alert): the view gets
  /// `touchesCancelled` and recognisers under way end cancelled; nothing was lifted.
  void touchCancel();

  // System events.
  void showKeyboard();
  void hideKeyboard();
  void enterBackground();
  void enterForeground();
  void changeDevice(const std::function<void(DeviceFacts&)>& change);
  /// The person changes their text size: the category text follows, then the notification.
  void changeContentSizeCategory(UIContentSizeCategory category);

  // Time.
  void advance(double seconds);
  void runUntilIdle();
  bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = 5);
  void step();
  void layout();

  // Reading.
  std::shared_ptr<UIViewController> topViewController() const;
  std::shared_ptr<UIAlertController> topAlert() const;
  std::shared_ptr<UITextField> firstResponderField() const;
  /// One line per view: indent, class, frame, text, hidden/alpha, tag, identifier.
  std::string dumpViews() const;
  /// The controllers from the key window's root along presented controllers and children.
  std::string dumpControllers() const;
  /// The log lines written so far (presentations and dismissals among them).
  std::string dumpLog() const;
  /// One line per animation running on a view's layer: view class, key path, duration.
  std::string dumpAnimations() const;
  /// One line per shown control: class, identifier, frame, the texts it shows, disabled.
  std::string dumpControls() const;
  /// Everything above, in sections: views, controls, controllers, animations, log. Pictures of the
  /// window come from platform/render (`LayerRenderer::screenshot`).
  std::string dump() const;

 private:
  std::shared_ptr<UIWindow> window_;
};
