/*
 * Shows one credential as a sectioned table and activates it when kakChanged is false. Each
 * service reply rebuilds dataSource and dataTitle, and the table methods only read these.
 * Activation has two halves: the service's challenge is turned into a signature and a code, and
 * the owner's confirmation sends both back. The halves may finish in either order, so
 * activateRequestPending_ and confirmedBeforeProof_ carry an early confirmation over until the
 * proof is ready. Management rows open other screens and are recognized by their localized text.
 * Service replies are moved to the main queue before they touch the screen.
 */
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"

#include "KORVANE_PELLIX/account/EmailStep1.h"
#include "KORVANE_PELLIX/account/OwnerHistoryController.h"
#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/applock/SignOffButtons.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/credentials/screens/CertDetailViewController.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/credentials/screens/ChangePassphrase.h"
#include "KORVANE_PELLIX/credentials/screens/ChangeSCAL.h"
#include "KORVANE_PELLIX/credentials/screens/RenewController.h"
#include "KORVANE_PELLIX/credentials/screens/ResetPassPhraseStep2.h"
#include "KORVANE_PELLIX/credentials/screens/ServiceReplies.h"
#include "KORVANE_PELLIX/credentials/screens/UpgradeCert.h"
#include "KORVANE_PELLIX/credentials/service/CertInfoDataSource.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/BadgeLabels.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/SettingButtons.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextView.h"

#include <cfloat>
#include <charconv>
#include <utility>

namespace {

// The values are the table's section numbers and also the indexes into dataSource, dataTitle and
// headerTitle, so changing the order means changing these together.
enum Section : size_t { subject = 0, details = 1, moreDetails = 2, management = 3, bulk = 4 };

constexpr CGFloat kHeaderHeight = 36;
// The smallest positive height: a section without a header or footer takes no room.
constexpr CGFloat kNoHeight = 1.0 / 1024;

// As with the nibs' registration in viewDidLoad, each name is the interface file and the reuse
// identifier at once.
constexpr const char* kSubjectCell = "SubjectDNCell";
constexpr const char* kDualCell = "LabelDualCell2";
constexpr const char* kButtonCell = "ButtonInfoCell";
constexpr const char* kManageCell = "ButtonCertInfo";

// The two modes that get management rows. They are compared exactly; a credential in another mode
// gets none, and no activation either.
constexpr const char* kModeSim = "IMPLICIT/BIP-CATTP";
constexpr const char* kModeRemote = "IMPLICIT/DORV";

// An empty text is blank too, since the search then finds no character and gives npos.
bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// Covers 3208 to 3210 with both ends. The reply to the activation's second half adds 3207 to these
// at its own call.
bool refusesTheSession(int64_t code) { return code >= 3208 && code <= 3210; }

}  // namespace

// One title per section, in the order of Section. The empty ones belong to the subject and the
// "more details" row, for which viewForHeader gives no header.
std::array<std::string, 5> CertificateInfo::makeHeaderTitles() {
  return {"", localizedText("label.certificate.details"), "", localizedText("label.certificate.manage"),
          localizedText("label.certificate.bulk.signing")};
}

void CertificateInfo::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void CertificateInfo::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto self = std::static_pointer_cast<CertificateInfo>(selfController());
  if (auto table = table_info.lock()) {
    table->setBounces(false);
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    // Newer systems add space above section headers by default; zero leaves just the height that
    // heightForHeader returns.
    table->setSectionHeaderTopPadding(0);
  }
  if (auto item = nav_item.lock()) item->setTitle(localizedText("prompt.certificate.profile"));
  if (auto back = btn_back.lock()) showBackTitle(*back);
  loadCredentialInfo();
  // cellForRow dequeues these four kinds by name; a new kind of cell has to be added here as well.
  if (auto table = table_info.lock())
    for (const char* nib : {kSubjectCell, kDualCell, kButtonCell, kManageCell}) table->registerNib(nib, nib);
}

// Runs when the screen loads and again when a screen opened from here closes through
// closeBackToCertificateInfo, so it must work on a screen already filled.
void CertificateInfo::loadCredentialInfo() {
  log("KORVANE_PELLIX/CertificateInfo-loadCredentialInfo Did begin", LogLevel::info);
  if (!CheckInternet::isConnected()) {
    // Queued rather than done at once, because this may be running inside viewDidLoad, while the
    // screen is still being presented.
    DispatchQueue::main().async([weak = weakSelf(this)] {
      if (auto self = weak.lock()) self->closeOffline();
    });
    return;
  }
  if (!credentialID) return;
  CertificateHelper::shared()->credentialInfo(selfController(), *credentialID, credentialInfoCompletion());
}

// The completion holds the screen weakly, so a slow reply does not keep a closed screen alive; it
// is then dropped.
Completion<JSON> CertificateInfo::credentialInfoCompletion() {
  return Completion<JSON>("CertificateInfo.credentialInfoCompletion", [weak = weakSelf(this)](JSON reply) {
    onMain(weak, [](CertificateInfo& self, const JSON& json) { self.renderCredentialInfo(json); })(std::move(reply));
  });
}

void CertificateInfo::closeOffline() {
  // The presenter is noted before the dismissal, which breaks the link to it. The toast goes on
  // the presenter because this screen's own view is leaving.
  std::weak_ptr<UIViewController> below = presentingViewController();
  dismiss(/*animated=*/false, [below] {
    if (auto presenter = below.lock()) showNoInternet(*presenter);
  });
}

// Turns a reply into the rows of the five sections, chooses the management rows by mode and
// kakChanged, and may start the activation as a side effect.
void CertificateInfo::renderCredentialInfo(const JSON& reply) {
  // The sections are filled by appending, so without clearing them first a second load would show
  // the rows twice.
  for (auto& rows : dataSource) rows.clear();
  for (auto& rows : dataTitle) rows.clear();
  hideSpinner(*this);
  const CertInfoDataSource info(reply);
  if (info.errorCode != 0) return;

  // Kept for cellForRow, which uses the status to decide on a separator.
  certStatus = info.str_status;
  dataSource[subject].push_back(info.str_subdn);
  const std::pair<const std::string*, std::string> detailRows[] = {
      {&info.str_issuer, localizedText("label.certificate.issuer.by")},
      {&info.str_valid_to, localizedText("label.certificate.expires")},
      {&info.str_scal, "SCAL"},
      {&info.str_profile_name, localizedText("label.certificate.profile")},
      {&info.str_profile_des, localizedText("label.certificate.profile.description")},
      {&info.str_res_auth_email, localizedText("label.certificate.profile.authorize.email")},
      {&info.str_res_auth_phone, localizedText("label.certificate.profile.authorize.phone")},
  };
  // Value and title are appended together, so the same index names both; detailValue depends on
  // it. With an issuer, a blank expiry and SCAL "2", the SCAL lands in row 1 of both arrays, not
  // row 2.
  for (const auto& [value, title] : detailRows) {
    if (blank(*value)) continue;
    dataSource[details].push_back(*value);
    dataTitle[details].push_back(title);
  }
  ca_name = info.ca_name;
  ca_des = info.ca_des;
  // The text of this single row is stored as its value; cellForRow puts it on the button that
  // opens the full details.
  dataSource[moreDetails].push_back(localizedText("label.certificate.more.details"));
  str_multisign = info.str_multisign;
  auth_mode = info.str_authMode;
  profileType = info.profileType;

  if (!fromSigningRequest()) {
    if (auth_mode == kModeSim) {
      dataSource[management].push_back(localizedText("label.certificate.manage.change.scal"));
    } else if (auth_mode == kModeRemote) {
      // kakChanged has three states. True gives the management rows, false starts the activation,
      // and unset gives the history row alone, since an empty optional equals neither true nor
      // false.
      if (kakChanged == true) {
        dataSource[management].push_back(localizedText("certificate.manage.action.list.button"));
        // In other states, such as "expired" or "revoked", the rows that change the credential are
        // left out and the history row remains.
        if (info.str_status == "valid" || info.str_status == "renewed")
          for (const char* key :
               {"label.certificate.manage.passphrase.change", "label.certificate.manage.passphrase.forgot",
                "label.certificate.manage_change_email", "label.certificate.manage.change.scal"})
            dataSource[management].push_back(localizedText(key));
        if (auto buttons = buttonsView.lock()) buttons->setHidden(true);
      } else if (kakChanged == false) {
        startActivation();
      } else {
        dataSource[management].push_back(localizedText("certificate.manage.action.list.button"));
      }
    }
    // A trial moves up to another profile; an issued credential is renewed.
    const bool settled = auth_mode == kModeSim || (auth_mode == kModeRemote && kakChanged != false);
    // An unset kakChanged counts as settled, because only false means that the activation is still
    // to be done. The text is read later by openUpgradeOrRenewal; anything but "upgrade" leads to
    // the renewal.
    typeUpgrade = settled && info.isValidUpgrade ? "upgrade" : "";
    if (settled && info.isValidUpgrade)
      dataSource[management].push_back(localizedText("button.title.certificate.upgrade"));
    if (settled && info.isValidRenew) dataSource[management].push_back(localizedText("button.title.certificate.renew"));
  } else if (numSignCurrent >= 2) {
    // Titles and values are parallel here too. The section appears only from a current count of 2:
    // with numSign 10 and numSignCurrent 3 the rows read 10, 3 and 7.
    dataTitle[bulk] = {localizedText("label.requestinfo.certificate.details.signature.total"),
                       localizedText("label.requestinfo.certificate.details.signature.current"),
                       localizedText("label.requestinfo.certificate.details.signature.remaining")};
    dataSource[bulk] = {std::to_string(numSign), std::to_string(numSignCurrent),
                        std::to_string(numSign - numSignCurrent)};
  }
  if (auto table = table_info.lock()) {
    table->reloadData();
    table->setHidden(false);
  }
}

// MARK: Going back and the management rows

void CertificateInfo::back_click(UIBarButtonItem&) { goBack(); }

// When the list screen is underneath, it is asked to load again, so changes made here show up
// there. The reply goes to the list's own completion, not to this screen. Another presenter is
// simply returned to.
void CertificateInfo::goBack() {
  std::weak_ptr<UIViewController> below = presentingViewController();
  dismissFromLeft(*this, [below] {
    auto list = std::dynamic_pointer_cast<CertListController>(below.lock());
    if (list) CertificateHelper::shared()->credentialList(list, list->credentialListCompletion());
  });
}

void CertificateInfo::clicked_moreDetails(UIButton&) {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->openMoreDetails();
  });
}

// The common way out to another screen. Its inputs must be set before the call, and the transition
// is prepared before the presentation it belongs to.
void CertificateInfo::presentFromHere(const std::shared_ptr<UIViewController>& screen, bool fromRight,
                                      std::function<void()> completion) {
  if (fromRight) animateTransitionFromRight(*this);
  presentOverFullScreen(*this, screen, std::move(completion));
}

void CertificateInfo::openMoreDetails() {
  auto detail = UIViewController::make<CertDetailViewController>();
  // Sent as a number, which is how the details screen tells a credential's identifier from a
  // thumbprint.
  if (credentialID) detail->inputString = JSON(*credentialID);
  detail->transactionID = transactionID;
  detail->navigationItemTitle = valueAt(subject, 0);
  presentFromHere(detail, /*fromRight=*/true);
}

void CertificateInfo::openPassphraseChange() {
  auto change = UIViewController::make<ChangePassphrase>();
  change->credentialID = credentialID;
  presentFromHere(change, /*fromRight=*/true);
}

void CertificateInfo::openPassphraseReset() {
  auto reset = UIViewController::make<ResetPassPhraseStep2>();
  reset->credentialID = credentialID;
  // The completion refers to the screen weakly, so the closure does not own the screen it is
  // handed over with.
  std::weak_ptr<ResetPassPhraseStep2> shown = reset;
  presentFromHere(reset, /*fromRight=*/true, [shown] {
    if (auto screen = shown.lock()) screen->requestResetCode();
  });
}

void CertificateInfo::openEmailChange() {
  auto email = UIViewController::make<EmailStep1>();
  email->credentialID = credentialID;
  // The address is read back from the rows on display. A blank address has no row, and newEmail
  // then keeps its initial value.
  if (auto address = detailValue(localizedText("label.certificate.profile.authorize.email")))
    email->newEmail = *address;
  presentFromHere(email, /*fromRight=*/true);
}

void CertificateInfo::openScalChange() {
  auto change = UIViewController::make<ChangeSCAL>();
  change->credentialID = credentialID;
  if (auto scal = detailValue("SCAL")) {
    int64_t level = 0;
    const char* end = scal->data() + scal->size();
    auto [at, error] = std::from_chars(scal->data(), end, level);
    // The whole text must be a number: "2" gives 2, while "2a" stops before the end and gives no
    // default. Checking the error alone would accept the 2 of "2a".
    change->scal_default = error == std::errc() && at == end ? std::optional<int64_t>(level) : std::nullopt;
  }
  change->multiSign_default = str_multisign;
  change->typeCert = typeCert;
  presentFromHere(change, /*fromRight=*/true);
}

void CertificateInfo::openUpgradeOrRenewal() {
  // One action serves both the upgrade and the renewal row; the text set by renderCredentialInfo
  // decides which screen opens.
  if (typeUpgrade == "upgrade") {
    auto upgrade = UIViewController::make<UpgradeCert>();
    upgrade->credentialID = credentialID;
    upgrade->ca_name = ca_name;
    upgrade->ca_des = ca_des;
    upgrade->profileType = profileType;
    return presentFromHere(upgrade, /*fromRight=*/false);
  }
  auto renew = UIViewController::make<RenewController>();
  if (credentialID) renew->credentialID = *credentialID;
  renew->ca_name = ca_name;
  renew->ca_des = ca_des;
  renew->profileType = profileType;
  presentFromHere(renew, /*fromRight=*/false);
}

void CertificateInfo::openCredentialHistory() {
  auto history = UIViewController::make<OwnerHistoryController>();
  history->isOwner = false;
  if (credentialID) history->credentialID = std::to_string(*credentialID);
  presentFromHere(history, /*fromRight=*/true);
}

// Rows may be asked for after the sections were emptied, so a position outside them gives nothing
// instead of reading past the end.
std::optional<std::string> CertificateInfo::valueAt(size_t section, size_t row) const {
  if (section >= dataSource.size() || row >= dataSource[section].size()) return std::nullopt;
  return dataSource[section][row];
}

std::optional<std::string> CertificateInfo::titleAt(size_t section, size_t row) const {
  if (section >= dataTitle.size() || row >= dataTitle[section].size()) return std::nullopt;
  return dataTitle[section][row];
}

// Searches by title because blank details are left out and a row's number is not fixed. The title
// must be the same localized text that renderCredentialInfo stored.
std::optional<std::string> CertificateInfo::detailValue(const std::string& title) const {
  for (size_t row = 0; row < dataTitle[details].size(); ++row)
    if (dataTitle[details][row] == title) return valueAt(details, row);
  return std::nullopt;
}

// MARK: The activation

void CertificateInfo::startActivation() {
  // The sign-off buttons are set up only when the interface file supplied the four of them.
  auto confirm = btn_confirm.lock();
  auto touch = btn_touch.lock();
  auto identity = btn_identity.lock();
  auto pin = btn_pin.lock();
  if (confirm && touch && identity && pin) setupSignOffButtons(*confirm, *touch, *identity, *pin);
  // Set before the delayed request, so a confirmation given during that tenth of a second is
  // remembered as well.
  activateRequestPending_ = true;
  DispatchQueue::main().asyncAfter(0.1, [weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->sendActivateRequest();
  });
  if (auto buttons = buttonsView.lock()) buttons->setHidden(false);
}

void CertificateInfo::sendActivateRequest() {
  // Without an identifier no reply will ever come, so the wait is ended here; otherwise a
  // confirmation would wait behind its spinner.
  if (!credentialID) return challengeEnded();
  CertificateHelper::shared()->activateRequest(selfController(), *credentialID, activateRequestCompletion());
}

Completion<std::optional<Data>> CertificateInfo::activateRequestCompletion() {
  return Completion<std::optional<Data>>(
      "CertificateInfo.activateRequestCompletion", [weak = weakSelf(this)](std::optional<Data> reply) {
        // No reply also ends the wait, for the same reason.
        if (!reply) return onMain(weak, &CertificateInfo::challengeEnded)();
        onMain(weak, &CertificateInfo::handleActivateRequestReply)(std::move(*reply));
      });
}

// Each way out that yields no proof has to call challengeEnded, or an early confirmation would
// stay pending. On success the call is left to prepareActivationProof, which first stores the
// proof.
void CertificateInfo::handleActivateRequestReply(const Data& data) {
  auto reply = replyObject(data);
  if (!reply) return challengeEnded();
  hideSpinner(*this);
  auto answer = replyCode(*this, *reply);
  if (!answer) return challengeEnded();
  if (answer->code == 0) {
    if (auto authData = objectField(*reply, "authData"))
      return onMain(weakSelf(this), &CertificateInfo::prepareActivationProof)(std::move(*authData));
    return challengeEnded();
  }
  // The wait is not ended here: the flag stays set while the gate is open, so a confirmation can
  // still be held for the retry.
  if (refusesTheSession(answer->code)) {
    return reauthCredentialsActivateRequest(
        *this, Completion<>("CertificateInfo.retryActivateRequest", [weak = weakSelf(this)] {
          if (auto self = weak.lock()) self->retryActivateRequest();
        }));
  }
  challengeEnded();
  showActivationError(answer->description);
}

// The code is asked for only once the signature has succeeded. A step that fails leaves its field
// as it was, and challengeEnded then looks at whether both are present.
void CertificateInfo::prepareActivationProof(const JSON& authData) {
  auto signature = signWithDeviceKey(VexaAuthData(authData));
  if (signature) authSignature = std::move(*signature);
  if (auto code = signature ? currentOTP() : std::nullopt) otp_string = std::move(*code);
  hideSpinner(*this);
  challengeEnded();
}

void CertificateInfo::challengeEnded() {
  // Cleared first, so that a later confirmation does not wait for a challenge that is already
  // over.
  activateRequestPending_ = false;
  // The owner may confirm before the challenge is back: no spinner covers the buttons meanwhile.
  if (!std::exchange(confirmedBeforeProof_, false)) return;
  // Reached only when the owner confirmed early. For example, a tap before the reply sets
  // confirmedBeforeProof_ and shows the spinner; once the proof is stored, this line sends it
  // without a second tap. If there is no proof, the spinner is taken away.
  if (authSignature && otp_string) return sendActivateResponse();
  hideSpinner(*this);
}

// The plain button sends the response directly, while the biometric and PIN buttons first present
// a sign-off screen for the same operation, certificate_confirm.
void CertificateInfo::clicked_confirm(UIButton&) { confirmActivation(); }
void CertificateInfo::confirm_touchID(UIButton&) { confirmActivationWithBiometrics(); }
void CertificateInfo::confirm_pin(UIButton&) { confirmActivationWithPin(); }
void CertificateInfo::tapIdentity(UIButton&) { authenticateByIdentity(*this, /*isGenerateToken=*/false); }

void CertificateInfo::confirmActivation() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->sendActivateResponse();
  });
}

void CertificateInfo::confirmActivationWithBiometrics() {
  // The screen is locked again inside the block, since it may have been closed between the tap and
  // the block's turn.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    if (!self) return;
    presentSignOffScreen(*self, SignOffScreenType::TouchConfirm, OperationKey::certificate_confirm);
  });
}

void CertificateInfo::confirmActivationWithPin() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    if (!self) return;
    presentSignOffScreen(*self, SignOffScreenType::SecurityNoneAPI, OperationKey::certificate_confirm);
  });
}

// Sends the proof if it is ready. If the challenge is still on its way, the confirmation is noted
// and challengeEnded calls this again; if the wait is over without a proof, nothing is sent.
void CertificateInfo::sendActivateResponse() {
  if (!credentialID) return;
  if (!authSignature || !otp_string) {
    if (activateRequestPending_) {
      confirmedBeforeProof_ = true;
      showSpinner(*this);
    }
    return;
  }
  CertificateHelper::shared()->activateResponse(selfController(), *credentialID, *authSignature, *otp_string,
                                                activateResponseCompletion());
}

Completion<std::optional<Data>> CertificateInfo::activateResponseCompletion() {
  return Completion<std::optional<Data>>(
      "CertificateInfo.activateResponseCompletion", [weak = weakSelf(this)](std::optional<Data> reply) {
        if (!reply) return;
        onMain(weak, &CertificateInfo::handleActivateResponseReply)(std::move(*reply));
      });
}

void CertificateInfo::handleActivateResponseReply(const Data& data) {
  auto reply = replyObject(data);
  if (!reply) return;
  // Whatever the code: a blank one keeps the code stored before.
  if (auto next = stringField(*reply, "otpEncrypted")) storeOtpEncrypted(*next);
  auto answer = replyCode(*this, *reply);
  if (!answer) return;
  if (answer->code == 0) {
    // Presenting waits for the next turn of the main queue, so the handling of this reply is
    // finished first.
    DispatchQueue::main().async([weak = weakSelf(this)] {
      if (auto self = weak.lock()) self->showActivationResult();
    });
    return;
  }
  // Together these take 3207 to 3210 to the gate, one code more than in the reply to the
  // activation request.
  if (answer->code == 3207 || refusesTheSession(answer->code)) {
    UserDefaults::standard().removeObject("pinStatus");
    reauthCredentialsActivateResponse(*this,
                                      Completion<>("CertificateInfo.retryActivateResponse", [weak = weakSelf(this)] {
                                        if (auto self = weak.lock()) self->retryActivateResponse();
                                      }));
  }
  showActivationError(answer->description);
}

void CertificateInfo::showActivationError(const std::string& message) {
  hideSpinner(*this);
  if (auto root = view()) makeToast(*root, message, HRToastConfig{});
}

void CertificateInfo::showActivationResult() {
  auto result = UIViewController::make<ResultController>();
  result->resultStatus = "CONFIRMCERTIFICATE";
  result->credentialID = credentialID;
  presentFromHere(result, /*fromRight=*/true);
}

// MARK: The table

long CertificateInfo::numberOfSections(UITableView&) { return static_cast<long>(dataSource.size()); }

long CertificateInfo::numberOfRows(UITableView&, long section) {
  // The sign is tested before the cast, because a negative section would turn into a huge index.
  if (section < 0 || static_cast<size_t>(section) >= dataSource.size()) return 0;
  return static_cast<long>(dataSource[static_cast<size_t>(section)].size());
}

std::optional<CGFloat> CertificateInfo::heightForRow(UITableView&, IndexPath indexPath) {
  switch (indexPath.section) {
    case subject: return 56;
    case details:
    case bulk: return 64;  // a value of two lines
    default: return 45;
  }
}

std::shared_ptr<UIView> CertificateInfo::viewForHeader(UITableView& table, long section) {
  // An empty section gets no title, in step with heightForHeader, which gives it next to no
  // height. numberOfRows also answers 0 for a section out of range.
  if (section == subject || section == moreDetails || numberOfRows(table, section) == 0) return nullptr;
  // During an activation or a signing request the screen is not used to manage the credential, so
  // the title is left out.
  if (section == management && (fromSigningRequest() || kakChanged == false)) return nullptr;
  return sectionTitleBand(headerTitle[static_cast<size_t>(section)], table.bounds().size.width, kHeaderHeight);
}

std::optional<CGFloat> CertificateInfo::heightForHeader(UITableView& table, long section) {
  const bool titled = section == details || section == management || section == bulk;
  // Must name the same titled sections as viewForHeader, or a title would be squeezed into the
  // tiny height.
  return titled && numberOfRows(table, section) > 0 ? kHeaderHeight : kNoHeight;
}

std::optional<CGFloat> CertificateInfo::heightForFooter(UITableView&, long) { return kNoHeight; }

std::shared_ptr<UITableViewCell> CertificateInfo::cellForRow(UITableView& table, IndexPath indexPath) {
  const auto section = static_cast<size_t>(indexPath.section);
  const auto row = static_cast<size_t>(indexPath.row);
  // The sections may have been emptied since the table counted them (a reply with an error, or
  // the old reply of a renewed session): a row no longer there is drawn empty.
  const std::string value = valueAt(section, row).value_or("");
  switch (section) {
    case subject: {
      auto cell = table.dequeueReusableCell(kSubjectCell, indexPath);
      if (auto dn = std::dynamic_pointer_cast<SubjectDNCell>(cell)) {
        // True for an empty mode as well; only an exact match with kModeSim gives false.
        dn->setEsignCert(auth_mode != kModeSim);
        if (auto label = dn->label_subject.lock()) label->setText(value);
      }
      cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
      // Keeps taps on this row from reaching didSelectRow, which would reload the table for
      // nothing.
      cell->setUserInteractionEnabled(false);
      return cell;
    }
    case details:
    case bulk: {
      auto cell = table.dequeueReusableCell(kDualCell, indexPath);
      if (auto dual = std::dynamic_pointer_cast<LabelDualCell2>(cell)) {
        if (auto left = dual->leftLabel.lock()) left->setText(titleAt(section, row).value_or(""));
        if (auto right = dual->rightLabel.lock()) right->setText(value);
      }
      // Applies when the sections were emptied after the table counted them, since blank details
      // are not stored. Rows of the bulk section are not hidden this way.
      if (section == details) cell->setHidden(value.empty());
      cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
      cell->setUserInteractionEnabled(false);
      return cell;
    }
    case moreDetails: {
      auto cell = table.dequeueReusableCell(kButtonCell, indexPath);
      if (auto buttonCell = std::dynamic_pointer_cast<ButtonInfoCell>(cell)) {
        if (auto button = buttonCell->btn_continue_manage.lock()) {
          button->label->setText(value);
          // The button opens the details, not the row: didSelectRow acts only on the management
          // section.
          button->addTarget(std::static_pointer_cast<CertificateInfo>(selfController()),
                            &CertificateInfo::clicked_moreDetails, UIControlEventTouchUpInside);
          const bool settled = certStatus == "valid" || certStatus == "renewed" || certStatus == "expired";
          const bool activatedHere = !kakChanged || (*kakChanged && !fromSigningRequest());
          // The separator goes only when both conditions hold. Status "valid" with kakChanged
          // unset hides it; "valid" with kakChanged true, opened from a signing request, keeps it,
          // and so does kakChanged false.
          button->separator->setHidden(settled && activatedHere);
        }
      }
      cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
      return cell;
    }
    default: {
      auto cell = table.dequeueReusableCell(kManageCell, indexPath);
      auto selected = UIView::make();
      selected->setBackgroundColor(highlightColor());
      cell->setSelectedBackgroundView(selected);
      if (auto manage = std::dynamic_pointer_cast<ButtonCertInfo>(cell))
        if (auto label = manage->label.lock()) label->setText(value);
      return cell;
    }
  }
}

void CertificateInfo::didSelectRow(UITableView& table, IndexPath indexPath) {
  if (indexPath.section == management) {
    // The action is found by the label's text, because a row's number depends on the mode, the
    // status and the flags of the reply. A cell no longer on display gives no text and no action.
    std::optional<std::string> text;
    if (auto manage = std::dynamic_pointer_cast<ButtonCertInfo>(table.cellForRow(indexPath)))
      if (auto label = manage->label.lock()) text = label->text();
    if (text) {
      auto weak = weakSelf(this);
      // Runs the given method on the next turn of the main queue, if the screen still lives then.
      auto later = [weak](void (CertificateInfo::*action)()) {
        DispatchQueue::main().async([weak, action] {
          if (auto self = weak.lock()) (self.get()->*action)();
        });
      };
      // The keys must match those used in renderCredentialInfo. A management row added there
      // without a branch here would do nothing when tapped.
      if (*text == localizedText("label.certificate.manage.passphrase.change"))
        later(&CertificateInfo::openPassphraseChange);
      else if (*text == localizedText("label.certificate.manage.passphrase.forgot"))
        later(&CertificateInfo::openPassphraseReset);
      else if (*text == localizedText("label.certificate.manage_change_email"))
        openEmailChange();
      else if (*text == localizedText("label.certificate.manage.change.scal"))
        openScalChange();
      else if (*text == localizedText("button.title.certificate.upgrade") ||
               *text == localizedText("button.title.certificate.renew"))
        later(&CertificateInfo::openUpgradeOrRenewal);
      else if (*text == localizedText("certificate.manage.action.list.button"))
        later(&CertificateInfo::openCredentialHistory);
    }
  }
  // Reloading also clears the selection, so the tapped row does not stay highlighted when the
  // owner comes back.
  table.reloadData();
}

// For screens presented directly by the detail screen: closes them and loads the credential again,
// so changed values appear. The presenter is noted before the dismissal; if it is another kind of
// screen, only the closing happens.
void closeBackToCertificateInfo(UIViewController& screen) {
  std::weak_ptr<UIViewController> below = screen.presentingViewController();
  dismissFromLeft(screen, [below] {
    if (auto detail = std::dynamic_pointer_cast<CertificateInfo>(below.lock())) detail->loadCredentialInfo();
  });
}
