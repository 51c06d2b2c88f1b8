/*
 * Shows the subject of a certificate request, collects a sign-off, sends the matching answer and
 * displays the outcome before closing. `dataSourceInfo` drives it all and is parsed again for the
 * subject rows and for each send, so it has to be set before the view loads. `isImportCert` picks
 * between approval and upgrade response, and the PIN and biometric routes carry that choice as an
 * operation key. Approval replies and cancel both end in `finishWithResult`, which accepts one
 * outcome, then dismisses the screen and refreshes its presenter. Work is queued on the main queue
 * with weak references, so steps that arrive after the screen is gone do nothing.
 */
#include "KORVANE_PELLIX/credentials/screens/InfoCertAC.h"

#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/SignOffButtons.h"
#include "KORVANE_PELLIX/approval/CertificateHandle.h"
#include "KORVANE_PELLIX/approval/DetailTables.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/UpgradeInfoDetails.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeCertHandler.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeRequestData.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeResponseData.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "KORVANE_PELLIX/ui/styled/CustomProgressBar.h"
#include "KORVANE_PELLIX/ui/styled/DoneButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/VerificationCodeButtons.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

#include <utility>

namespace {

constexpr const char* kDualCell = "LabelDualCell2";
// How long the outcome stays readable between being shown and the dismissal.
constexpr double kOutcomeSeconds = 2.0;

// Unscoped, so the values convert implicitly to the `int64_t` that `finishWithResult` takes;
// there, a value other than `done` is shown as not done.
enum Status : int64_t { done = 0, notDone = 2 };

template <class T>
void setHidden(const std::weak_ptr<T>& view, bool hidden) {
  if (auto shown = view.lock()) shown->setHidden(hidden);
}

/// The mark sits in a band of its own, which goes with it.
void setMarkHidden(const std::weak_ptr<UIImageView>& mark, bool hidden) {
  auto image = mark.lock();
  if (!image) return;
  image->setHidden(hidden);
  if (auto band = image->superview()) band->setHidden(hidden);
}

}  // namespace

// Must select by the same flag as `confirm_event` and `confirmAfterIdentity`, so that the key
// names the operation those would send.
std::string InfoCertAC::pendingOperationKey() const {
  return isImportCert ? OperationKey::credentials_approve : OperationKey::credentials_upgrade_response;
}

void InfoCertAC::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void InfoCertAC::viewDidLoad() {
  UIViewController::viewDidLoad();
  // The reply is parsed during this call, but the rows are delivered in a later main-queue turn,
  // by which time the delegate, data source and cell nib below are in place.
  prepareSubjectTable();
  auto self = std::static_pointer_cast<InfoCertAC>(selfController());
  auto table = table_sub.lock();
  if (table) table->setBounces(false);
  // A renewal or an upgrade asks what it does: "add a certificate?" over a credential the owner
  // already holds would confirm something else.
  const char* question = isImportCert               ? "button.title.add.certificate.question"
                         : typeConfirm == "upgrade" ? "button.title.upgrade.certificate.question"
                                                    : "button.title.renew.certificate.question";
  // `isImportCert` is tested first, so `typeConfirm` matters only when it is false: "upgrade" asks
  // the upgrade question and "renew" falls through to the renewal one.
  if (auto label = lbl_not_your_transaction.lock()) label->setText(localizedText(question));
  auto cancel = btn_cancel.lock();
  if (cancel) cancel->label->setText(localizedText("button.title.cancel"));
  if (table) {
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    // The same string is both nib name and reuse identifier.
    table->registerNib(kDualCell, kDualCell);
  }
  if (auto details = btn_showDetail.lock()) {
    // A gesture recognizer gets no touches from a view whose interaction is disabled;
    // `hideActionButtons` relies on this to switch the tap off again.
    details->setUserInteractionEnabled(true);
    auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
    tap->addTarget(self, &InfoCertAC::tapToDetails);
    details->addGestureRecognizer(tap);
  }
  if (cancel) cancel->addTarget(self, &InfoCertAC::tapCancel, UIControlEventTouchUpInside);
  auto confirm = btn_confirm.lock();
  auto touch = btn_touch.lock();
  auto identity = btn_identity.lock();
  auto pin = btn_pin.lock();
  // The setup takes references to all four buttons, so it is skipped as a whole if one outlet is
  // missing.
  if (confirm && touch && identity && pin) setupSignOffButtons(*confirm, *touch, *identity, *pin);
  setMarkHidden(img_result, true);
}

// MARK: The subject

void InfoCertAC::prepareSubjectTable() {
  // Without a reply the row lists stay as they are and no parsing takes place.
  if (dataSourceInfo.empty()) return;
  leftdata[0].clear();
  rightdata[0].clear();
  // Held by shared pointer so the queued block can use this one parsed result instead of reading
  // the reply a second time.
  auto data = std::make_shared<UpgradeRequestData>(dataSourceInfo);
  DispatchQueue::main().async([weak = weakSelf(this), data] {
    auto self = weak.lock();
    if (!self) return;
    // A reply carrying an error leaves both lists cleared, so the table has no rows.
    if (data->error_code != 0) return hideSpinner(*self);
    self->showSubjectRows(*data);
  });
}

void InfoCertAC::showSubjectRows(const UpgradeRequestData& data) {
  hideSpinner(*this);
  if (auto image = left_image.lock())
    if (auto icon = editionImage(data.iccidString.empty() ? "cert_rssp_blue" : "certficate_sim")) image->setImage(icon);
  // The emptiness test protects `front()`, which is undefined on an empty vector.
  subDN = data.sub_cn.empty() ? "" : data.sub_cn.front();
  // A reply that names no SIM leaves the earlier value in place; `approveCompletion` later passes
  // this field to the authorize-key step.
  if (!data.iccidString.empty()) iccidString = data.iccidString;
  // Both lists are replaced before `reloadData`, because the row count comes from `rightdata[0]`
  // while the cells are given both.
  leftdata[0] = data.left_sub;
  rightdata[0] = data.right_sub;
  if (auto table = table_sub.lock()) table->reloadData();
}

// MARK: Sign-off

void InfoCertAC::confirm_event(UIButton&) {
  if (isImportCert) return approveCredential();
  sendUpgradeResponse();
}

void InfoCertAC::pin_confirm_event(UIButton&) { presentPinSignOff(); }
void InfoCertAC::touch_confirm_event(UIButton&) { presentBiometricSignOff(); }
void InfoCertAC::tapIdentity(UIButton&) { authenticateByIdentity(*this, /*isGenerateToken=*/false); }
// The empty message makes `showNotDone` fall back to the cancelled text.
void InfoCertAC::tapCancel(UIButton&) { finishWithResult(notDone, ""); }
void InfoCertAC::tapToDetails(UITapGestureRecognizer&) { openDetails(); }

void InfoCertAC::presentPinSignOff() {
  presentSignOffScreen(*this, SignOffScreenType::SecurityNoneAPI, pendingOperationKey());
}
void InfoCertAC::presentBiometricSignOff() {
  presentSignOffScreen(*this, SignOffScreenType::TouchConfirm, pendingOperationKey());
}

void InfoCertAC::confirmAfterIdentity() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    if (!self) return;
    if (self->isImportCert) return self->approveCredential();
    self->sendUpgradeResponse();
  });
}

void InfoCertAC::sendUpgradeResponse() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    if (!self) return;
    showSpinner(*self);
    const UpgradeRequestData data(self->dataSourceInfo);
    // The handler is a shared instance, so its SIM is assigned on each send, even when empty;
    // otherwise the SIM of an earlier request would still be set.
    auto handler = UpgradeCertHandler::shared();
    // The authorize-key step stores the certificates it returns under this SIM, if any.
    handler->iccidString = data.iccidString;
    // Stays empty for a credential without a SIM, and is passed on that way.
    std::optional<std::string> pin;
    if (!data.iccidString.empty()) {
      pin = VexaKeystore::shared()->load("pkiSimPin");
      if (!pin) {
        // The spinner was started before the PIN lookup, so this early return has to hide it
        // itself.
        hideSpinner(*self);
        if (auto root = self->view()) makeToast(*root, localizedText("result.sim.reload.message"), HRToastConfig{});
        return;
      }
    }
    // Captures the SIM's identifier by value and no reference to the screen, so certificates can
    // be recorded even after the screen has closed.
    auto recorded = Completion<JSON>("InfoCertAC.upgradeResponseCompletion", [iccid = data.iccidString](JSON reply) {
      if (iccid.empty()) return;
      const UpgradeResponseData answer(reply);
      // Needs both error 0 and at least one certificate; otherwise the SIM's stored entries are
      // left untouched.
      if (answer.error_code == 0 && !answer.certificates.empty())
        DatabaseHelper::shared()->insertToIccid(iccid, answer.certificates);
    });
    handler->upgradeResponse(self, data.responseID, data.authSignBase64, data.assignKeyBase64, pin,
                             std::move(recorded));
  });
}

// MARK: The approval

void InfoCertAC::approveCredential() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    if (!self) return;
    showSpinner(*self);
    // Parsed only to learn whether a SIM is involved; the raw reply is what goes to `approve`.
    const UpgradeRequestData data(self->dataSourceInfo);
    if (!data.iccidString.empty()) {
      auto pin = VexaKeystore::shared()->load("pkiSimPin");
      // An empty stored PIN counts as none, and the approval is not sent.
      if (!pin || pin->empty()) {
        const std::string message = localizedText("result.sim.reload.message");
        // The toast goes on whichever controller is topmost when this later turn runs, which need
        // not be this screen.
        DispatchQueue::main().async([message] {
          auto top = topmostViewController(keyWindowRootViewController());
          if (top && top->view()) makeToast(*top->view(), message, HRToastConfig{});
        });
        log(message, LogLevel::error);
        return hideSpinner(*self);
      }
    }
    CertificateHandle::shared()->approve(self, self->dataSourceInfo, self->approveCompletion());
  });
}

Completion<bool, JSON> InfoCertAC::approveCompletion() {
  return Completion<bool, JSON>("InfoCertAC.approveCompletion", [weak = weakSelf(this)](bool ok, JSON reply) {
    // Only read here, on the session's queue.
    const auto code = ok ? integerField(reply, "error") : std::nullopt;
    if (!code) return;
    // `mutable` lets the block move its captured `reply` onward; in a const block the same
    // `std::move` would copy.
    DispatchQueue::main().async([weak, code = *code, reply = std::move(reply)]() mutable {
      auto self = weak.lock();
      if (!self) return;
      // This code is not an outcome yet: a second exchange follows, and its `accepted` flag
      // decides between done and not done.
      if (code == 3243) {
        // The spinner stays while the authorize-key signature goes.
        return CertificateHandle::shared()->answerAuthorizeKeyChallenge(
            self, std::move(reply), self->iccidString,
            Completion<bool, JSON>("InfoCertAC.authorizeKeyCompletion", [weak](bool accepted, JSON answer) {
              DispatchQueue::main().async([weak, accepted, answer = std::move(answer)] {
                auto shown = weak.lock();
                if (!shown) return;
                hideSpinner(*shown);
                if (accepted) return shown->finishWithResult(done, "");
                // A missing description becomes an empty message, which `showNotDone` replaces
                // with the cancelled text.
                shown->finishWithResult(notDone, stringField(answer, "errorDescription").value_or(""));
              });
            }));
      }
      // Code 0 ends as done. A code such as 7 ends as not done with an empty message, so the
      // screen shows the cancelled text.
      hideSpinner(*self);
      // Another code: the client toasted its description, or renewed the session and resent.
      self->finishWithResult(code == 0 ? done : notDone, "");
    });
  });
}

// MARK: The outcome

void InfoCertAC::finishWithResult(int64_t status, const std::string& message) {
  // `finished_` is read and written only inside this main-queue block, so it needs no lock even
  // though callers may be on other threads.
  DispatchQueue::main().async([weak = weakSelf(this), status, message] {
    auto self = weak.lock();
    if (!self || self->finished_) return;
    // The first outcome stands: a second would close the screen's presenter.
    self->finished_ = true;
    self->hideActionButtons();
    if (status == done)
      onMain(weak, &InfoCertAC::showConfirmed)();
    else
      self->showNotDone(message);
    hideSpinner(*self);
    // Taken before the dismissal, after which the link to the presenter is gone. Held weakly so
    // the delay does not keep that screen alive.
    std::weak_ptr<UIViewController> presenter = self->presentingViewController();
    DispatchQueue::main().asyncAfter(kOutcomeSeconds, [weak, presenter] {
      auto shown = weak.lock();
      if (!shown) return;
      // The refresh waits for the dismissal to complete, because it may dismiss the presenter as
      // well.
      shown->dismiss(/*animated=*/false, [presenter] { refreshPresenter(presenter.lock()); });
    });
  });
}

// Removes the sign-off and cancel controls so that nothing more can be sent during the closing
// delay. The details view stays visible but stops taking taps, so no further screen opens over one
// about to close.
void InfoCertAC::hideActionButtons() {
  setHidden(btn_identity, true);
  setHidden(btn_confirm, true);
  setHidden(btn_pin, true);
  setHidden(btn_cancel, true);
  setHidden(btn_touch, true);
  setHidden(progressBar, true);
  setHidden(lbl_not_your_transaction, true);
  setHidden(stackCancel, true);
  if (auto details = btn_showDetail.lock()) details->setUserInteractionEnabled(false);
}

void InfoCertAC::showConfirmed() { showOutcome(/*done=*/true, localizedText("prompt.requestinfo.confirmed")); }

void InfoCertAC::showNotDone(const std::string& message) {
  // For example, a refused authorize-key answer described as "Key expired" shows that text, while
  // a cancel, which passes "", shows the localized cancelled text.
  showOutcome(/*done=*/false, message.empty() ? localizedText("prompt.requestinfo.canceled") : message);
}

void InfoCertAC::showOutcome(bool confirmed, const std::string& text) {
  auto image = img_result.lock();
  if (image) {
    image->setContentMode(UIViewContentMode::scaleAspectFit);
    image->setBackgroundColor(UIColor::clear());
    if (confirmed)
      showSuccessMark(*image);
    else
      showFailureMark(*image);
  }
  // Unhidden only after the mark is drawn; this also brings back the band that `viewDidLoad` hid.
  setMarkHidden(img_result, false);
  if (auto label = lbl_result.lock()) {
    label->setTextColor(enableTextColor());
    label->setText(text);
    label->setHidden(false);
  }
  if (auto stack = bottomStackView.lock()) stack->setSpacing(10);
}

// A presenter that no longer exists arrives as null, fails both casts and ends here without
// effect.
void InfoCertAC::refreshPresenter(const std::shared_ptr<UIViewController>& presenter) {
  auto reload = [](const std::shared_ptr<CertListController>& list) {
    if (list) CertificateHelper::shared()->credentialList(list, list->credentialListCompletion());
  };
  if (auto list = std::dynamic_pointer_cast<CertListController>(presenter)) return reload(list);
  auto detail = std::dynamic_pointer_cast<CertificateInfo>(presenter);
  if (!detail) return;
  // Read while the detail is still presented, since its dismissal cuts the link to the list below.
  std::weak_ptr<UIViewController> below = detail->presentingViewController();
  detail->dismiss(/*animated=*/false, [below, reload] {
    // If the screen below is gone or is not a credential list, the cast gives null and `reload`
    // skips it.
    DispatchQueue::main().async(
        [below, reload] { reload(std::dynamic_pointer_cast<CertListController>(below.lock())); });
  });
}

void InfoCertAC::openDetails() {
  auto details = UIViewController::make<UpgradeInfoDetails>();
  details->dataSourceInfo = dataSourceInfo;
  // Filled by `showSubjectRows`, so it is still empty if the details open before the rows arrive.
  details->subDn = subDN;
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, details);
}

// MARK: The table

namespace {

// The result points into the screen's own lists instead of copying them, so it must not outlive
// the screen; callers build a new one for each use.
DetailTable subjectTable(const InfoCertAC& screen) {
  DetailTable rows;
  rows.titles = &screen.leftdata[0];
  rows.values = &screen.rightdata[0];
  rows.headerKey = "label.certificate.subject.name";
  // The service's texts as they are.
  rows.upperCased = false;
  return rows;
}

}  // namespace

long InfoCertAC::numberOfSections(UITableView&) { return 1; }

long InfoCertAC::numberOfRows(UITableView&, long) { return static_cast<long>(rightdata[0].size()); }

std::shared_ptr<UITableViewCell> InfoCertAC::cellForRow(UITableView& table, IndexPath indexPath) {
  auto cell = detailCell(table, indexPath, subjectTable(*this));
  // Rows have no tap action, so they should not highlight.
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

std::optional<CGFloat> InfoCertAC::heightForRow(UITableView&, IndexPath) { return UITableViewAutomaticDimension; }

std::shared_ptr<UIView> InfoCertAC::viewForHeader(UITableView&, long) { return detailHeader(subjectTable(*this)); }

std::optional<CGFloat> InfoCertAC::heightForHeader(UITableView&, long) {
  return detailHeaderHeight(subjectTable(*this));
}

// A grouped table treats a zero height as a request for its default footer, so the smallest
// positive value is used to collapse it.
std::optional<CGFloat> InfoCertAC::heightForFooter(UITableView&, long) { return CGFloatLeastNonzeroMagnitude; }

void replaceByUpgradeConfirmation(UIViewController& screen, JSON reply, std::string typeConfirm,
                                  std::string typeProfile) {
  DispatchQueue::main().asyncAfter(0.2, [weak = weakSelf(&screen), reply = std::move(reply),
                                         typeConfirm = std::move(typeConfirm), typeProfile = std::move(typeProfile)] {
    auto self = weak.lock();
    if (!self) return;
    // Must be read before `dismiss`, because the confirmation is presented from this screen once
    // the form has closed.
    std::weak_ptr<UIViewController> below = self->presentingViewController();
    self->dismiss(/*animated=*/false, [below, reply, typeConfirm, typeProfile] {
      auto confirmation = UIViewController::make<InfoCertAC>();
      // The inputs are assigned before presentation because `viewDidLoad` reads them to choose the
      // question and build the rows.
      confirmation->dataSourceInfo = reply;
      confirmation->typeConfirm = typeConfirm;
      confirmation->typeProfile = typeProfile;
      // The default is true; left so, confirming would run the approval instead of the upgrade
      // response.
      confirmation->isImportCert = false;
      auto presenter = below.lock();
      // With the presenter gone there is nothing to present from, and the confirmation is dropped.
      if (!presenter) return;
      animateTransitionFromRight(*presenter);
      presentOverFullScreen(*presenter, confirmation);
    });
  });
}
