/*
 * Lets the user pick a certificate authority, type an activation code and send both. Set-up shows
 * a spinner and queues the request for the authorities, whose names fill listItem, the table and
 * the opener button. The opener's label then holds the choice: selecting a row rewrites it, and
 * sendActivationCodeBody reads it back. Reply handlers pick a step by the service's code and queue
 * it on the main thread through a weak reference. On success the screen closes and its presenter
 * shows InfoCertAC with the reply.
 */
#include "KORVANE_PELLIX/credentials/screens/EnterCertAC.h"

#include "KORVANE_PELLIX/applock/LogAppWindow.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/credentials/screens/CertProfileCell.h"
#include "KORVANE_PELLIX/credentials/screens/InfoCertAC.h"
#include "KORVANE_PELLIX/credentials/screens/ServiceReplies.h"
#include "KORVANE_PELLIX/credentials/screens/TableViewExtensions.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITapGestureRecognizer.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Serves as both the nib's name and the reuse identifier, so registration and dequeuing must share
// it.
constexpr const char* kCell = "CertProfileCell";
// Used for each row and for the height of the whole list; the two must agree, or the list would
// cut a row short.
constexpr CGFloat kRowHeight = 30;
constexpr CGFloat kControlHeight = 35;

// Both reply handlers answer these codes with a renewed session and a repeat. The activation reply
// treats 3000 the same way, the list of authorities does not.
bool refusesTheSession(int64_t code) { return code >= 3208 && code <= 3210; }
// These codes reset the activation in both handlers; the activation reply adds 3124 to them.
bool endsTheActivation(int64_t code) { return code >= 3211 && code <= 3213; }

// True for an empty text, which is what a deletion offers as its replacement, so deleting is not
// refused. Only the ASCII digits pass.
bool onlyDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void fixHeight(UIView& view, CGFloat height) {
  // Mask translation must be off first, or the constraints made from the mask could conflict with
  // the fixed height. Each call adds another constraint, so a view should pass through here once.
  view.setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({view.heightAnchor().constraintEqualToConstant(height)});
}

}  // namespace

void EnterCertAC::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void EnterCertAC::viewDidLoad() {
  UIViewController::viewDidLoad();
  setupView();
  auto main = viewMain.lock();
  // Without the main view the rest of the screen is still set up; only closing the list by a tap
  // outside it is lost.
  if (!main) return;
  auto self = std::static_pointer_cast<EnterCertAC>(selfController());
  auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
  tap->addTarget(self, &EnterCertAC::tapCloseStatus);
  // Touches still reach the views below, so a tap on a list row selects it although this
  // recogniser sees the tap too.
  tap->setCancelsTouchesInView(false);
  // As delegate, the screen keeps touches on buttons away from the recogniser. Otherwise a tap on
  // the opener could close the card here and toggle it open again in touchUpInside.
  tap->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(self));
  main->addGestureRecognizer(tap);
}

void EnterCertAC::setupView() {
  logAppWindow();
  auto self = std::static_pointer_cast<EnterCertAC>(selfController());
  // Each outlet is tested on its own, so a missing one skips only its own set-up.
  auto list = table_list_ca.lock();
  if (list) {
    list->setSectionHeaderTopPadding(0);
    list->setBounces(false);
    list->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    list->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    list->registerNib(kCell, kCell);
  }
  auto opener = btn_open_combobox.lock();
  if (opener) {
    setOpenerImages(*opener);
    fixHeight(*opener, kControlHeight);
    opener->addTarget(self, &EnterCertAC::touchUpInside, UIControlEventTouchUpInside);
    // This prompt is also a marker: sendActivationCodeBody compares the label with the same
    // localised text to see that no authority was chosen.
    opener->label->setText(localizedText("button.title.select.cert.auth"));
  }
  if (auto item = navItem.lock()) item->setTitle(localizedText("button.title.add.certificate"));
  if (auto back = btn_back.lock()) showBackTitle(*back);
  auto proceed = btn_continue.lock();
  if (proceed) proceed->label->setText(localizedText("button.title.continue"));
  auto field = txt_authorization_code.lock();
  if (field) {
    applyPlaceholder();
    field->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(self));
    field->addTarget(self, &EnterCertAC::didChangeTextWithTextField, UIControlEventEditingChanged);
  }
  // Continue starts disabled; applyCompletenessRule enables it once the code has an accepted
  // length.
  if (proceed) proceed->setEnabled(false);
  if (field) {
    field->setKeyboardType(UIKeyboardType::numberPad);
    field->isOTP = true;
    // didChangeTextWithTextField formats with this same separator, so field and formatter have to
    // agree on it.
    field->separator = separator;
    field->leng = leng;
    field->setAutocorrectionType(UITextAutocorrectionType::yes);
    field->setTextContentType(UITextContentTypeOneTimeCode);
    if (auto root = view()) applyStandardHeight(*field, *root);
  }
  if (proceed) fixHeight(*proceed, kControlHeight);
  if (opener) {
    opener->setHidden(false);
    opener->setBackgroundColor(mainBackgroundColor());
    opener->layer()->setBorderColor(enableTextColor().cgColor());
    opener->layer()->setBorderWidth(1);
    opener->layer()->setCornerRadius(5);
  }
  // Stays up until an authority is added, a failure is shown, the session is renewed or the screen
  // closes offline.
  showSpinner(*this);
  // Queued, so that the request starts once the set-up has returned.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto shown = weak.lock()) shown->loadCertificateAuthorities();
  });
  // The list starts closed, and touchUpInside toggles this card.
  if (auto card = shadow_view.lock()) card->setHidden(true);
}

void EnterCertAC::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  // Repeated at each layout pass, so the button also follows text that was set without an edit
  // event.
  applyCompletenessRule();
}

void EnterCertAC::applyPlaceholder() {
  auto field = txt_authorization_code.lock();
  if (!field) return;
  field->setAttributedPlaceholder(NSAttributedString(localizedText("placeholder.activation.code"),
                                                     {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)},
                                                      {NSAttributedStringKeys::foregroundColor, enableTextColor()}}));
}

void EnterCertAC::applyCompletenessRule() {
  auto proceed = btn_continue.lock();
  auto field = txt_authorization_code.lock();
  if (!proceed) return;
  // The text is counted as shown, separators included: "123-456" has 7 characters and enables the
  // button, "1234567" has 7 as well, and 8 characters disable it. A missing field counts as 0.
  const size_t count = field ? countCharacters(field->text()) : 0;
  proceed->setEnabled(count == 7 || count == 9);
}

// MARK: Actions

void EnterCertAC::continue_clicked(UIButton&) {
  // Connection and screen are checked when the queued block runs, not at the tap.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    if (!self) return;
    if (!CheckInternet::isConnected()) return showNoInternet(*self);
    self->sendActivationCode();
  });
}

void EnterCertAC::back_clicked(UIBarButtonItem&) { dismissFromLeft(*this); }

void EnterCertAC::touchUpInside(UIButton&) {
  // Reloaded before the card is toggled, so an opened list shows the current names.
  if (auto list = table_list_ca.lock()) list->reloadData();
  if (auto card = shadow_view.lock()) card->setHidden(!card->isHidden());
}

void EnterCertAC::tapCloseStatus(UITapGestureRecognizer& gesture) {
  auto main = viewMain.lock();
  auto list = table_list_ca.lock();
  auto card = shadow_view.lock();
  // With the card already closed, only the keyboard is dismissed.
  if (main && list && card && !card->isHidden()) {
    const CGPoint point = gesture.location(main.get());
    // The list's frame in the main view's coordinates: the card holds it.
    const CGRect frame = list->convertRectTo(list->bounds(), main.get());
    // A tap inside the list leaves the card open, because didSelectRow closes it after taking the
    // choice.
    if (!frame.contains(point)) card->setHidden(true);
  }
  if (auto root = view()) root->endEditing(/*force=*/false);
}

void EnterCertAC::didChangeTextWithTextField(UITextField& textField) {
  // Formatting comes first, so that the rule below counts the text with its separators.
  formatOTPText(textField, separator, /*isDeleting=*/false, nullptr, std::nullopt);
  // An edit lays out the field only: continue follows the code at once, not at the next pass of
  // the whole screen.
  applyCompletenessRule();
}

// MARK: The authorities

void EnterCertAC::loadCertificateAuthorities() {
  // The connection is tested first; offline, no request is made and the screen closes itself after
  // half a second.
  if (CheckInternet::isConnected())
    return CertificateHelper::shared()->getCertificateAuthorities(selfController(), certificateAuthoritiesCompletion());
  DispatchQueue::main().asyncAfter(0.5, [weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->closeOffline();
  });
}

void EnterCertAC::closeOffline() {
  // Taken before the dismissal, because a dismissed screen no longer has a presenter. The message
  // then appears on the screen that remains.
  std::weak_ptr<UIViewController> opener = presentingViewController();
  dismissFromLeft(*this, [opener, weak = weakSelf(this)] {
    if (auto presenter = opener.lock()) showNoInternet(*presenter);
    if (auto self = weak.lock()) hideSpinner(*self);
  });
}

EnterCertAC::Reply EnterCertAC::certificateAuthoritiesCompletion() {
  // The reply may arrive after the screen has gone: the weak capture then drops it, and otherwise
  // the handler is moved to the main thread.
  return Reply("EnterCertAC.certificateAuthoritiesCompletion", [weak = weakSelf(this)](std::optional<Data> reply) {
    if (!reply) return;
    onMain(weak, &EnterCertAC::handleCertificateAuthoritiesReply)(std::move(*reply));
  });
}

void EnterCertAC::retryGetCertificateAuthorities() {
  // Touches no view: the client moves its own work to the main queue.
  CertificateHelper::shared()->getCertificateAuthorities(selfController(), certificateAuthoritiesCompletion());
}

void EnterCertAC::handleCertificateAuthoritiesReply(const Data& data) {
  log("KORVANE_PELLIX/EnterCertAC-handleCertificateAuthoritiesReply Did begin", LogLevel::info);
  auto reply = replyObject(data);
  if (!reply) return;
  const auto code = integerField(*reply, "error");
  const std::string description = stringField(*reply, "errorDescription").value_or("");
  // Queues a step as a block of its own, skipped when the screen has gone. The main queue runs
  // blocks in order, which the names and the list height below depend on.
  auto later = [weak = weakSelf(this)](std::function<void(EnterCertAC&)> step) {
    DispatchQueue::main().async([weak, step = std::move(step)] {
      if (auto self = weak.lock()) step(*self);
    });
  };
  // The code is optional and has to be tested before it is read.
  if (code && refusesTheSession(*code)) {
    return later([](EnterCertAC& self) {
      hideSpinner(self);
      reauthSystemsGetCA(self, Completion<>("EnterCertAC.retryGetCertificateAuthorities", [weak = weakSelf(&self)] {
                           if (auto shown = weak.lock()) shown->retryGetCertificateAuthorities();
                         }));
    });
  }
  if (code && endsTheActivation(*code))
    return later([description](EnterCertAC& self) { resetActivationState(self.selfController(), description); });
  // An empty optional differs from 0, so a reply without an integer "error" lands here too; the
  // answered flag tells showFailure which case it is.
  if (code != 0) {
    // 3000 included: the list's session is renewed only for 3208 to 3210.
    return later(
        [description, answered = code.has_value()](EnterCertAC& self) { self.showFailure(answered, description); });
  }
  auto authorities = arrayField(*reply, "certificateAuthorities");
  if (!authorities || !authorities->is_array()) return;
  // One element that is not an object rejects the whole list, and this is checked before the first
  // name is queued, so no partial list appears.
  for (const auto& element : *authorities)
    if (!element.is_object()) return;
  for (const auto& element : *authorities)
    if (auto name = stringField(element, "name"))
      later([name = *name](EnterCertAC& self) { self.addCertificateAuthority(name); });
  // Queued last, so the height is set after the names have been added.
  later([count = authorities->size()](EnterCertAC& self) { self.setListHeight(count); });
}

void EnterCertAC::showFailure(bool answered, const std::string& description) {
  hideSpinner(*this);
  // A reply without an integer "error" answers nothing: it is shown as the failure it is.
  if (!answered) return showServerFailure(*this, 0);
  // An answered failure with an empty description takes down the spinner and shows no toast.
  if (auto root = view(); root && !description.empty()) makeToast(*root, description, HRToastConfig{});
}

void EnterCertAC::addCertificateAuthority(const std::string& name) {
  hideSpinner(*this);
  // Runs once per name, in the order of the reply. The opener takes the first entry, so the first
  // authority replaces the prompt and stands as the choice until another row is selected.
  listItem.push_back(name);
  if (auto list = table_list_ca.lock()) list->reloadData();
  if (auto opener = btn_open_combobox.lock()) opener->label->setText(listItem.front());
  if (auto main = viewMain.lock()) main->setHidden(false);
}

void EnterCertAC::setListHeight(size_t count) {
  auto list = table_list_ca.lock();
  if (!list) return;
  // One to four entries get their exact height, so 3 give 90. Beyond that the list stays at 120
  // and scrolls, and an empty list gets 120 as well.
  const CGFloat height = count >= 1 && count <= 4 ? kRowHeight * static_cast<CGFloat>(count) : 4 * kRowHeight;
  // The former height constraint is switched off before the new one is made; two active heights on
  // one view would conflict.
  if (listHeight_) listHeight_->setActive(false);
  list->setTranslatesAutoresizingMaskIntoConstraints(false);
  listHeight_ = list->heightAnchor().constraintEqualToConstant(height);
  listHeight_->setActive(true);
}

// MARK: The code

JSON EnterCertAC::sendActivationCodeBody() const {
  auto opener = btn_open_combobox.lock();
  const std::string authority = opener ? opener->label->text().value_or("") : "";
  // The prompt is no authority: the service is asked with nothing, and answers so.
  if (authority.empty() || authority == localizedText("button.title.select.cert.auth")) return JSON::object();
  auto field = txt_authorization_code.lock();
  // The separators are for display only: "123-456" is sent as "123456".
  const std::string code = field ? replacingOccurrences(field->text(), "-", "", StringCompareOptions::literal) : "";
  JSON body = JSON::object();
  body["requestID"] = requestIdentifier();
  body["lang"] = currentLanguageCode();
  body["caName"] = authority;
  body["activationCode"] = code;
  // The field is left out when there is no value, instead of being sent empty.
  if (!iccidString.empty()) body["iccid"] = iccidString;
  return body;
}

void EnterCertAC::sendActivationCode() {
  auto field = txt_authorization_code.lock();
  // The field is read again on each call, so a repeat after a renewal sends the code as it stands
  // then. An empty field sends nothing.
  if (!field || field->text().empty()) return;
  CertificateHelper::shared()->sendActivationCode(selfController(), sendActivationCodeBody(),
                                                  sendActivationCodeCompletion());
}

EnterCertAC::Reply EnterCertAC::sendActivationCodeCompletion() {
  return Reply("EnterCertAC.sendActivationCodeCompletion", [weak = weakSelf(this)](std::optional<Data> reply) {
    if (!reply) return;
    onMain(weak, &EnterCertAC::handleSendActivationCodeReply)(std::move(*reply));
  });
}

// Goes through the main queue because sending reads the text field and the opener's label, unlike
// the retry for the authorities.
void EnterCertAC::retrySendActivationCode() { onMain(weakSelf(this), &EnterCertAC::sendActivationCode)(); }

void EnterCertAC::handleSendActivationCodeReply(const Data& data) {
  log("KORVANE_PELLIX/EnterCertAC-handleSendActivationCodeReply Did begin", LogLevel::info);
  // Queued before the reply is decoded, so the spinner goes away even when the body is not a
  // usable object, and it goes before the chosen step runs.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto self = weak.lock()) hideSpinner(*self);
  });
  auto reply = replyObject(data);
  if (!reply) return;
  const auto code = integerField(*reply, "error");
  const std::string description = stringField(*reply, "errorDescription").value_or("");
  // Exactly one branch fills this in, and it is queued once at the end. The lambdas copy what they
  // need, because the locals are gone by the time it runs.
  std::function<void(EnterCertAC&)> step;
  // An absent code is not equal to 0, so it cannot pass for success; it reaches the last branch
  // and is shown as a server failure.
  if (code == 0) {
    step = [reply = *reply](EnterCertAC& self) { self.showCredentialConfirmation(reply); };
  } else if (code && (*code == 3000 || refusesTheSession(*code))) {
    step = [](EnterCertAC& self) {
      hideSpinner(self);
      reauthCredentialsSendAC(self, Completion<>("EnterCertAC.retrySendActivationCode", [weak = weakSelf(&self)] {
                                if (auto shown = weak.lock()) shown->retrySendActivationCode();
                              }));
    };
  } else if (code && (*code == 3124 || endsTheActivation(*code))) {
    step = [description](EnterCertAC& self) {
      hideSpinner(self);
      resetActivationState(self.selfController(), description);
    };
  } else if (code == 3204) {
    // The counter is read now and carried along. Without it in the reply, only the spinner is
    // taken down.
    step = [description, left = integerField(*reply, "remainingCounter")](EnterCertAC& self) {
      hideSpinner(self);
      if (left) showRemainingAttempts(self, description, *left);
    };
  } else {
    step = [description, answered = code.has_value()](EnterCertAC& self) { self.showFailure(answered, description); };
  }
  DispatchQueue::main().async([weak = weakSelf(this), step = std::move(step)] {
    if (auto self = weak.lock()) step(*self);
  });
}

void EnterCertAC::showCredentialConfirmation(JSON reply) {
  // Captured before the dismissal for the same reason as in closeOffline. The completion holds the
  // presenter and the reply but not this screen, so it works after the screen has gone.
  std::weak_ptr<UIViewController> opener = presentingViewController();
  dismiss(/*animated=*/false, [opener, reply = std::move(reply)] {
    auto presenter = opener.lock();
    if (!presenter) return;
    // Presented only once the dismissal has finished, since the presenter cannot show another
    // screen while it still presents this one.
    auto confirmation = UIViewController::make<InfoCertAC>();
    confirmation->dataSourceInfo = reply.is_object() ? reply : JSON::object();
    confirmation->isImportCert = true;
    presentOverFullScreen(*presenter, confirmation);
  });
}

// MARK: The list

long EnterCertAC::numberOfRows(UITableView&, long) { return static_cast<long>(listItem.size()); }

std::shared_ptr<UITableViewCell> EnterCertAC::cellForRow(UITableView& table, IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(kCell, indexPath);
  table.flashScrollIndicators();
  // Cells are reused, so their look is set again each time and not just on creation.
  cell->contentView()->setBackgroundColor(UIColor::clear());
  auto selected = UIView::make();
  selected->setBackgroundColor(highlightColor());
  cell->setSelectedBackgroundView(selected);
  auto row = std::dynamic_pointer_cast<CertProfileCell>(cell);
  const auto at = static_cast<size_t>(indexPath.row);
  // A cell of another type, or an index outside listItem, comes back before the label is touched.
  // The sign test states the lower bound openly, as the cast turns a negative row into a huge
  // number.
  if (!row || indexPath.row < 0 || at >= listItem.size()) return cell;
  if (auto label = row->label.lock()) {
    label->setTextColor(enableTextColor());
    // Zero lifts the limit on lines, so a long name wraps within the fixed row height.
    label->setNumberOfLines(0);
    label->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    label->setText(listItem[at]);
  }
  return cell;
}

// setListHeight multiplies the same constant, so a change here alone would break the fit of the
// list.
std::optional<CGFloat> EnterCertAC::heightForRow(UITableView&, IndexPath) { return kRowHeight; }

std::optional<CGFloat> EnterCertAC::heightForHeader(UITableView&, long) { return 1; }

// A footer height of zero can be taken as a request for the default, so the smallest positive
// value is used to make the footer vanish.
std::optional<CGFloat> EnterCertAC::heightForFooter(UITableView&, long) { return CGFloatLeastNonzeroMagnitude; }

void EnterCertAC::didSelectRow(UITableView& table, IndexPath indexPath) {
  std::printf("indexPath:%ld\n", indexPath.row);
  const auto at = static_cast<size_t>(indexPath.row);
  // The opener's label is where the choice is stored, so writing it is the whole act of selecting.
  // An index outside the list leaves the earlier choice standing.
  if (indexPath.row >= 0 && at < listItem.size())
    if (auto opener = btn_open_combobox.lock()) opener->label->setText(listItem[at]);
  if (auto card = shadow_view.lock()) card->setHidden(true);
  // Reloading also clears the selected row, so the list opens without a highlight next time.
  table.reloadData();
  applyCompletenessRule();
}

// MARK: The code field

bool EnterCertAC::textFieldShouldReturn(UITextField&) {
  // The return key only closes the keyboard; false keeps the field from doing anything further.
  if (auto root = view()) root->endEditing(/*force=*/true);
  return false;
}

void EnterCertAC::textFieldDidBeginEditing(UITextField& textField) {
  // Both kinds of placeholder are cleared while editing; textFieldDidEndEditing puts the styled
  // one back.
  textField.setAttributedPlaceholder(std::nullopt);
  textField.setPlaceholder(std::nullopt);
}

void EnterCertAC::textFieldDidEndEditing(UITextField& textField) {
  // Text made of blanks alone counts as empty here.
  if (trimmingCharacters(textField.text(), CharacterSet::whitespacesAndNewlines()).empty()) applyPlaceholder();
}

bool EnterCertAC::textFieldShouldChangeCharacters(UITextField&, NSRange, const std::string& replacement) {
  // A paste holding anything but digits is refused whole; no length is imposed here. The code
  // field offers a refused paste again without its "-" in the same turn: it stays refused.
  if (refusedPaste_ && *refusedPaste_ == replacement) return false;
  // Typed digits and deletions leave here; what follows handles refused input only.
  if (onlyDigits(replacement)) return true;
  // Remembers the text without its separators: after "12-34" is refused, "1234" offered in the
  // same turn matches and is refused as well, though it holds only digits.
  refusedPaste_ = replacingOccurrences(replacement, "-", "", StringCompareOptions::literal);
  // The memory lasts until the next turn of the main queue, so the same digits entered later are
  // accepted.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->refusedPaste_.reset();
  });
  return false;
}

bool EnterCertAC::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch& touch) {
  // Only the touched view itself is tested, not its parents. A touch whose view has gone gives
  // null and is let through.
  return !dynamic_cast<UIButton*>(touch.view.lock().get());
}
