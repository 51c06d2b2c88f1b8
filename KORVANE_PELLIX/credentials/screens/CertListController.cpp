/*
 * Fetches the credential list from the service and shows the part of it that matches the chosen
 * status. A good reply is kept whole in certsObject; applyStatusFilter derives arrCerts from it,
 * and the credential table reads only arrCerts, so another status needs no new request. The chosen
 * status lives in no field: it is the text on the filter button, read back by filterTitle, and
 * must be set before the first reply is handled. One controller serves two tables and tells them
 * apart by comparing addresses with tb_status. A refused session goes to the gate with a retry.
 */
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"

#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/approval/ListCells.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/EnterCertAC.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UITapGestureRecognizer.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// Each name is both the interface file and the reuse identifier, because viewDidLoad registers a
// nib under its own name; cellForRow must ask for the same one.
constexpr const char* kCertCell = "CertListCell";
constexpr const char* kStatusCell = "CertStatusCell";

/// The filter rows: the title's key and the status value it stands for.
constexpr std::array<std::pair<const char*, const char*>, 10> kStatusRows{{
    {"label.certificate.status.valid", "valid"},
    {"label.certificate.status.init", "initialized"},
    {"label.certificate.status.generate", "generated"},
    {"label.certificate.status.revoked", "revoked"},
    {"label.certificate.status.expired", "expired"},
    {"label.certificate.status.declined", "declined"},
    {"label.certificate.status.renew", "renewed"},
    {"label.certificate.status.revised", "revised"},
    {"label.certificate.status.suspended", "suspended"},
    {"label.certificate.status.all", "all"},
}};

// The unsigned char parameter matters: passing a negative char to tolower is undefined. The change
// is made byte by byte, so letters of several UTF-8 bytes are not converted as letters.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string uppered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Both ends count: 3208, 3209 and 3210 are refusals, 3207 and 3211 are not.
bool refusesTheSession(int64_t code) { return code >= 3208 && code <= 3210; }

}  // namespace

// The titles keep the order of kStatusRows, so row 4 of the panel is the fifth pair, "expired".
std::vector<std::string> CertListController::makeStatusList() {
  std::vector<std::string> titles;
  for (const auto& [key, value] : kStatusRows) titles.push_back(localizedText(key));
  return titles;
}

// Compares the title exactly, case included, with the localized titles. The loop stops one short
// of the end, at index 8 of 0 to 9, because the last pair is "all", which is also the answer for
// an unknown title.
std::string CertListController::statusValue(const std::string& title) {
  for (size_t i = 0; i + 1 < kStatusRows.size(); ++i)
    if (title == localizedText(kStatusRows[i].first)) return kStatusRows[i].second;
  return "all";
}

void CertListController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void CertListController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto self = std::static_pointer_cast<CertListController>(selfController());
  // Both tables get the same set-up and the same data source and delegate. A table missing from
  // the interface file is skipped without affecting the other.
  for (const auto& [weak, nib] : {std::pair{tb_certs, kCertCell}, std::pair{tb_status, kStatusCell}}) {
    auto table = weak.lock();
    if (!table) continue;
    table->registerNib(nib, nib);
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    table->flashScrollIndicators();
  }

  if (auto item = navTitle.lock()) item->setTitle(localizedText("prompt.certificates"));
  if (auto back = btn_back.lock()) showBackTitle(*back);
  auto filter = btn_change_status.lock();
  // The first pair is "valid", so the screen opens on that status. This must come before the list
  // is requested: a reply that finds no title on the button is stored but not shown.
  if (filter) filter->label->setText(localizedText(kStatusRows[0].first));
  auto add = btn_add_certificate.lock();
  if (add) {
    add->label->setText(localizedText("button.title.add.certificate"));
    if (auto plus = editionImage("plus-enable")) add->left_image_enabel = plus;
    add->setupView();
  }
  if (auto empty = lbl_noCert.lock()) empty->setText(localizedText("label.certificate.cert.empty"));

  CertificateHelper::shared()->credentialList(self, credentialListCompletion());

  if (filter) {
    if (auto sort = editionImage("sort")) filter->right_image_enable = sort;
    filter->isContinue = false;
    filter->isNoneLeftImg = true;
    filter->setupLayout();
  }

  if (auto table = tb_certs.lock()) {
    // The refresh control first: the table keeps its rows just above the background view only
    // when that view is its first subview.
    refreshControl = UIView::make<UIRefreshControl>();
    refreshControl->addTarget(self, &CertListController::refresh, UIControlEventValueChanged);
    table->setRefreshControl(refreshControl);

    auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
    // Without this the recognizer would cancel the touches it recognizes, and the view under the
    // finger would not receive them to their end.
    tap->setCancelsTouchesInView(false);
    tap->addTarget(self, &CertListController::tapCloseStatus);
    auto background = UIView::make();
    background->addGestureRecognizer(tap);
    // The background view lies behind the rows, so it gets the taps that fall where no row is
    // drawn; those close the status panel.
    table->setBackgroundView(background);
  }
}

void CertListController::handleBack(UIBarButtonItem&) { dismissFromLeft(*this); }

// A toggle: an open panel gives true (hide), a hidden one gives false (show). With no panel the
// value does not matter, since applyStatusViewHidden then returns at once.
void CertListController::handleShowStatus(UIButton&) {
  auto panel = statusView.lock();
  setStatusViewHidden(panel ? !panel->isHidden() : true);
}

void CertListController::handleAddCert(UIButton&) { presentAddCredential(); }

void CertListController::refresh(UIRefreshControl&) {
  CertificateHelper::shared()->credentialList(selfController(), credentialListCompletion());
}

void CertListController::tapCloseStatus(UITapGestureRecognizer&) {
  if (auto panel = statusView.lock(); panel && !panel->isHidden()) applyStatusViewHidden(true);
}

void CertListController::presentAddCredential() {
  if (!CheckInternet::isConnected()) return showNoInternet(*this);
  auto add = UIViewController::make<EnterCertAC>();
  add->goFrom = "certList";
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, add);
}

// The wanted state is fixed when this is called, not when the queued block runs, so the block does
// not toggle again if the panel has changed meanwhile.
void CertListController::setStatusViewHidden(bool hidden) {
  DispatchQueue::main().async([weak = weakSelf(this), hidden] {
    if (auto self = weak.lock()) self->applyStatusViewHidden(hidden);
  });
}

void CertListController::applyStatusViewHidden(bool hidden) {
  auto panel = statusView.lock();
  if (!panel) return;
  if (hidden)
    panel->setHidden(true);
  else if (panel->isHidden())
    panel->setHidden(false);
}

Completion<std::optional<Data>> CertListController::credentialListCompletion() {
  return Completion<std::optional<Data>>(
      "CertListController.credentialListCompletion", [weak = weakSelf(this)](std::optional<Data> reply) {
        if (!reply) return;
        onMain(weak, [](CertListController& self, const Data& data) { self.handleCredentialListReply(data); })(
            std::move(*reply));
      });
}

// Sorts a reply into four cases: a refused session goes to the gate, code 0 is stored and
// filtered, another code shows the service's own description, and a missing code shows the
// server-failure toast.
void CertListController::handleCredentialListReply(const Data& data) {
  log("KORVANE_PELLIX/CertListController-handleCredentialListReply Did begin", LogLevel::info);
  // Fragments are allowed so that a bare value, such as a lone number, still decodes. It then
  // becomes an empty object below, has no "error", and ends as a server failure.
  auto decoded = JSONSerialization::jsonObject(data, JSONReadingOptions::fragmentsAllowed);
  if (!decoded) return;
  // A reply that is no object, or whose "error" is no integer, is no list: the server-failure
  // toast, and what is shown stays.
  const JSON reply = decoded->is_object() ? *decoded : JSON::object();
  const auto code = integerField(reply, "error");
  const std::string description = stringField(reply, "errorDescription").value_or("");
  if (code && refusesTheSession(*code)) {
    hideSpinner(*this);
    return reauthCredentialsList(*this, Completion<>("CertListController.retryCredentialList", [weak = weakSelf(this)] {
      if (auto self = weak.lock()) self->retryCredentialList();
    }));
  }
  // An absent code does not equal 0, so a reply without "error" cannot be taken for a list here.
  if (code == 0) {
    // Stored before the filter title is looked at, so selectStatus can use the new list even when
    // nothing is drawn now.
    certsObject = CertList(reply);
    const std::string title = filterTitle();
    if (title.empty()) {
      hideSpinner(*this);
      if (refreshControl) refreshControl->endRefreshing();
      return;
    }
    return applyStatusFilter(title, *certsObject);
  }
  hideSpinner(*this);
  if (refreshControl) refreshControl->endRefreshing();
  if (!code) return showServerFailure(*this, 0);
  if (auto root = view()) makeToast(*root, description, HRToastConfig{});
}

// Uses the same completion as the first request, so a second refusal would reach the gate again.
void CertListController::retryCredentialList() {
  CertificateHelper::shared()->credentialList(selfController(), credentialListCompletion());
}

// Rebuilds arrCerts from the full list instead of narrowing the rows already shown; going from
// "expired" to "revoked" would otherwise leave nothing.
void CertListController::applyStatusFilter(const std::string& title, const CertList& list) {
  const std::string status = statusValue(title);
  arrCerts.clear();
  for (const auto& item : list.certs) {
    // cellForRow reads subjectDN without testing it, so an entry without one must not get into
    // arrCerts. This holds under "all" as well.
    if (!item.subjectDN || !item.subjectDN->commonName) continue;
    if (status == "all" || item.status == status) arrCerts.push_back(item);
  }
  // The label and the table's visibility follow arrCerts, so this has to run after the loop has
  // filled it.
  updateEmptyState();
  if (auto table = tb_certs.lock()) table->reloadData();
  hideSpinner(*this);
  if (refreshControl) refreshControl->endRefreshing();
}

void CertListController::updateEmptyState() {
  const bool empty = arrCerts.empty();
  if (auto label = lbl_noCert.lock()) {
    label->setHidden(!empty);
    if (empty) label->setText(localizedText("label.certificate.cert.empty"));
  }
  if (auto table = tb_certs.lock()) table->setHidden(empty);
}

// An empty result means that there is no button or no text on it; the callers take it as "no
// filter known" and leave the rows alone.
std::string CertListController::filterTitle() const {
  auto filter = btn_change_status.lock();
  return filter ? filter->label->text().value_or("") : "";
}

// If the status table is gone, lock() gives a null pointer, which no table's address equals, so
// the count falls to the credentials.
long CertListController::numberOfRows(UITableView& table, long) {
  if (&table == tb_status.lock().get()) return static_cast<long>(statusList.size());
  return static_cast<long>(arrCerts.size());
}

std::shared_ptr<UITableViewCell> CertListController::cellForRow(UITableView& table, IndexPath indexPath) {
  const auto row = static_cast<size_t>(indexPath.row);
  if (&table == tb_status.lock().get()) {
    auto cell = table.dequeueReusableCell(kStatusCell, indexPath);
    if (auto status = std::dynamic_pointer_cast<CertStatusCell>(cell); status && row < statusList.size())
      if (auto label = status->lbl_status.lock()) label->setText(statusList[row]);
    return cell;
  }
  auto cell = table.dequeueReusableCell(kCertCell, indexPath);
  auto credential = std::dynamic_pointer_cast<CertListCell>(cell);
  // A row beyond arrCerts, or a cell of another class, is returned as dequeued instead of reading
  // past the end.
  if (!credential || row >= arrCerts.size()) return cell;
  const CertItem& item = arrCerts[row];
  if (auto label = credential->lbl_dn.lock()) label->setText(item.subjectDN->commonName.value_or(""));
  // Cleared when the item has no value, because a reused cell would otherwise keep the one of the
  // credential it showed before.
  credential->kakStatus = item.kakChanged ? std::optional<JSON>(*item.kakChanged) : std::nullopt;
  credential->authMode = item.authMode;
  credential->certStatus = item.status;
  credential->setNeedsLayout();
  return cell;
}

std::optional<CGFloat> CertListController::heightForRow(UITableView& table, IndexPath) {
  if (&table == tb_status.lock().get()) return 40;
  return 64;
}

// Which table was tapped is settled now and only a flag and the row number are queued, so the
// block does not hold a reference to the table. The lists may change before it runs, so both
// handlers check the row again.
void CertListController::didSelectRow(UITableView& table, IndexPath indexPath) {
  const bool status = &table == tb_status.lock().get();
  DispatchQueue::main().async([weak = weakSelf(this), status, row = indexPath.row] {
    auto self = weak.lock();
    if (!self) return;
    if (status)
      self->selectStatus(row);
    else
      self->openCredential(row);
  });
}

void CertListController::selectStatus(long row) {
  if (row < 0 || static_cast<size_t>(row) >= statusList.size()) return;
  const std::string title = statusList[static_cast<size_t>(row)];
  const std::string shown = filterTitle();
  // Before the first good reply there is nothing to filter; the choice is then ignored and the
  // panel stays open.
  if (!certsObject || shown.empty()) return;
  // The button shows an upper-case title once a choice has been made, so the case is levelled
  // before comparing: "Valid" and "VALID" are the same choice, which only closes the panel.
  if (lowered(title) == lowered(shown)) return setStatusViewHidden(true);
  // Passes the title as it stands in statusList, not its upper-case form, because statusValue
  // matches exactly.
  applyStatusFilter(title, *certsObject);
  if (auto filter = btn_change_status.lock()) filter->label->setText(uppered(title));
  setStatusViewHidden(true);
}

void CertListController::openCredential(long row) {
  // While the panel is open, a tap on a credential only closes it; a second tap opens the
  // credential.
  if (auto panel = statusView.lock(); panel && !panel->isHidden()) return applyStatusViewHidden(true);
  if (row < 0 || static_cast<size_t>(row) >= arrCerts.size()) return;
  const CertItem& item = arrCerts[static_cast<size_t>(row)];
  auto detail = UIViewController::make<CertificateInfo>();
  // The detail screen decides by kakChanged between starting an activation and offering management
  // rows, so it is set before the screen is presented.
  detail->kakChanged = item.kakChanged;
  detail->credentialID = item.credentialID;
  presentOverFullScreen(*this, detail);
}
