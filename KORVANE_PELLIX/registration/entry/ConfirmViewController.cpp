/*
 * Shows the data read from the chip as a table, takes a drawn signature and submits the
 * registration. The chip result is turned into parallel lists of labels and values, and the table
 * callbacks read both by section and row. Drawing on the signature pad stores an image, and the
 * finish button is enabled once a username, a token and that image are all present. Submitting
 * sends the signature through the shared Navexv2 object, and the error code in the reply decides
 * between the start screen, a username alert and a toast. UI work is queued on the main queue with
 * weak references, so a screen that has gone is skipped.
 */
#include "KORVANE_PELLIX/registration/entry/ConfirmViewController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/FaceLiveNessViewController.h"
#include "KORVANE_PELLIX/registration/entry/InputConfirmViewController.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/registration/service/VEXAPassportData.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "KORVANE_PELLIX/ui/styled/FinalInputInfo.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/TextHelpers.h"
#include "KORVANE_PELLIX/ui/widgets/SignatureView.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextView.h"

#include <cstdio>

namespace {

// Indices shared by `sections`, `header` and `data`, which must keep the same order. Section 5 has
// no rows and no title, so it has no constant here; inserting a section means renumbering these
// three.
constexpr long kContactSection = 3;
constexpr long kTermsSection = 4;
constexpr long kSignatureSection = 6;
/// Where a passport's three contact rows keep their values among the card's four.
constexpr size_t kPassportContactPlaces[] = {0, 2, 3};

// Turns the string_view result of the lookup into an owned string, so it can be stored in the
// lists and compared with labels.
std::string text(std::string_view key) { return localizedText(key); }

// The order must match the first group of `data`: username, phone, email, organization. Rows 0 and
// 3 are addressed by number elsewhere as the editable ones, so moving a label here means changing
// those tests too.
std::vector<std::string> registrationLabels() {
  return {text("text.method.biometric.prompt.title_register_information_username"),
          text("text.method.biometric.prompt.title_register_information_mobile_number"),
          text("text.method.biometric.email"),
          text("text.method.biometric.prompt.title_register_information_organization")};
}

/// A passport's nationality as shown: Viet Nam by the stored language, any other code as read.
std::string nationText(const std::string& nationality) {
  // Codes are compared exactly, so "VNM" is translated while "FRA", for example, comes back
  // unchanged.
  if (nationality != "VNM") return nationality;
  // A missing "lang" entry does not equal "en_lang", so the Vietnamese form is also the default.
  return UserDefaults::standard().string("lang") == std::optional<std::string>("en_lang") ? "VIETNAM" : "VIỆT NAM";
}

}  // namespace

// Phone and email are copied from the shared registration state at construction, so that state
// must be filled before this screen is made. The phone number also serves as the initial username.
ConfirmViewController::ConfirmViewController(UIFactoryKey key)
    : UIViewController(key),
      phone(Navexv2::shared()->phone()),
      email(Navexv2::shared()->email()),
      username(Navexv2::shared()->phone()) {}

void ConfirmViewController::loadView() { loadInterfaceFile(*this, "ConfirmViewController"); }

void ConfirmViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // Seven titles, one for each group that `loadChipData` builds. The two empty ones give the
  // spacer and signature sections a header of negligible height and no header view.
  sections = {text("text.method.biometric.section_title_register_information"),
              text("text.method.biometric.personal.info"),
              text("text.method.biometric.document.information"),
              text("text.method.biometric.section_title_contact_information"),
              text("text.method.biometric.prompt.title_register_cus_confirm"),
              "",
              ""};
  // Runs before the table gets its data source, so the first row counts already see the filled
  // lists.
  loadChipData();
  // The token comes from the update service when the card is already known and from the create
  // service when it is not. With no answer stored, `jwt` keeps its present value, and an empty one
  // keeps the finish button disabled.
  if (auto known = Navexv2::shared()->isExistCard())
    jwt = *known ? IdentityUpdate::shared()->jwt() : IdentityCreate::shared()->jwt();
  if (auto table = tableView.lock()) {
    auto self = std::static_pointer_cast<ConfirmViewController>(selfController());
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    // The property exists from iOS 15 on, where tables add padding above section headers by
    // default; the smallest positive value removes it visually.
    if (ProcessInfo::processInfo().isOperatingSystemAtLeast({15, 0, 0}))
      table->setSectionHeaderTopPadding(CGFloatLeastNonzeroMagnitude);
    // The reuse identifiers given here must match those dequeued in `cellForRow`, since dequeuing
    // an unregistered identifier with an index path is a runtime error in UIKit.
    table->registerNib("Confirm1TableViewCell", "InputCell");
    table->registerNib("ConfirmtermTableViewCell", "confirmCell");
    table->registerNib("SignatureCell", "SignatureCell");
  }
  setupView();
  checkUsernameExisted();
}

// Builds `header` and `data` for the layout the chip data call for. Without a result both are left
// alone, and because the section count comes from `header`, a table with no labels shows no
// sections.
void ConfirmViewController::loadChipData() {
  if (!result) return;
  // The passport form is tested first; the card form is used when there is no passport.
  auto [card, passport] = Navexv2::shared()->passportData(*result);
  // With no face bytes `idImage` stays as it was, and the photo header is then given whatever it
  // holds, possibly null.
  if (!result->faceImage.empty()) idImage = UIImage::fromData(Data(result->faceImage.begin(), result->faceImage.end()));
  const std::string upperEmail = displayUppercased(email);
  const std::vector<std::string> terms = {text("text.method.biometric.prompt.confirm_term")};
  // Passport layout. The flag set here makes `dataIndex` remap the contact rows, because a
  // passport shows three of them while its values keep the card's four places.
  if (passport) {
    passportLayout_ = true;
    name = passport->name;
    header = {registrationLabels(),
              passportHolderTitles(),
              passportDocumentTitles(),
              {text("text.method.biometric.prompt.contact_name"), text("text.method.biometric.prompt.contact_phone"),
               text("text.method.biometric.email")},
              terms,
              {},
              {""}};
    // Groups and values follow the order of the labels above. The contact group has an empty
    // string in the address place, so phone stays at 2 and email at 3 as for a card.
    data = {{username, phone, upperEmail, organization},
            {displayUppercased(passport->name), displayUppercased(localizedGenderText(passport->gender, false)),
             displayUppercased(nationText(passport->nationality)), passport->dob, passport->placeOfBirth},
            {text("text.method.biometric.passport"), passport->docNum, passport->personalNumber,
             text("text.register.prompt.info.nation.default"), passport->doi, passport->doe},
            {displayUppercased(passport->name), "", phone, upperEmail},
            {""},
            {},
            {}};
    return;
  }
  // Labels are set before the card is checked, so with neither document form decoded the table
  // still shows the card's labels, and `shownTexts` supplies empty values.
  header = {registrationLabels(),
            cardHolderTitles(),
            cardDocumentTitles(),
            {text("text.method.biometric.prompt.contact_name"), text("text.method.biometric.prompt.contact_address"),
             text("text.method.biometric.prompt.contact_phone"), text("text.method.biometric.email")},
            terms,
            {},
            {""}};
  if (!card) return;
  name = card->full_name;
  // Parent names are optional on the card and become an empty string, which keeps the later value,
  // the spouse's name, in line with its label.
  data = {{username, phone, upperEmail, organization},
          {displayUppercased(card->full_name), displayUppercased(localizedGenderText(card->gender, false)),
           displayUppercased(card->nationality), displayUppercased(card->ethnic), displayUppercased(card->religion),
           card->dob, displayUppercased(card->place_of_origin), displayUppercased(card->place_of_residence),
           displayUppercased(card->personal_identification), card->parent_names.value_or(""),
           displayUppercased(card->fullname_of_spouse)},
          {text("text.method.biometric.citizen_card"), card->personal_number, card->ex_value, "VIỆT NAM", card->doi,
           card->doe},
          {displayUppercased(card->full_name), displayUppercased(card->place_of_residence), phone, upperEmail},
          {""},
          {},
          {}};
}

// Maps a visible row to its place in `data`. For a passport's contact section, row 1 (phone)
// becomes place 2 and row 2 (email) becomes place 3, skipping the unused address; elsewhere the
// row is the place.
size_t ConfirmViewController::dataIndex(long section, long row) const {
  if (section == kContactSection && passportLayout_ && row >= 0 && row < 3)
    return kPassportContactPlaces[static_cast<size_t>(row)];
  return static_cast<size_t>(row);
}

void ConfirmViewController::setupView() {
  if (auto container = navigationController()) container->setNavigationBarHidden(false, /*animated=*/true);
  if (auto bar = nav.lock()) styleRegistrationBar(*bar, Navexv2::shared()->navigationTitle());
  if (auto table = tableView.lock()) table->setBackgroundColor(UIColor::white());
  if (auto button = btnCon.lock()) {
    button->label->setText(text("text.finish"));
    // Starts disabled; `enableButtonIfNeeded` turns it on after a signature has been drawn.
    button->setEnabled(false);
    button->setupView();
  }
}

// Called on load, when the presenter may already have set `isExistUser`, and again when the
// server's reply reports error 1032. Does nothing while the flag is false.
void ConfirmViewController::checkUsernameExisted() {
  // Queued for a later turn of the main queue, since on the first call the view is still loading
  // and an alert needs a screen that can present it.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen || !screen->isExistUser) return;
    showMessageAlert(*screen, "", text("text.method.biometric.prompt.username_existed"), [weak](UIAlertAction&) {
      auto shown = weak.lock();
      auto table = shown ? shown->tableView.lock() : nullptr;
      // Scrolling to a row that does not exist raises an exception in UIKit, so the first section
      // must have a row before the username is brought into view.
      if (table && table->numberOfSections() > 0 && table->numberOfRows(0) > 0)
        table->scrollToRow({0, 0}, UITableViewScrollPosition::none, /*animated=*/true);
    });
  });
}

void ConfirmViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  // Rebuilt on layout because the header's width comes from the view's bounds, which are not final
  // in `viewDidLoad`.
  setupPhotoHeader();
}

void ConfirmViewController::setupPhotoHeader() {
  auto table = tableView.lock();
  if (!result || !table) return;
  setDocumentPhotoHeader(*table, view()->bounds().size.width, idImage);
}

void ConfirmViewController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  // A spinner shown by `submitRegistration` is removed when the screen leaves, whichever way it is
  // left.
  hideSpinner(*this);
}

// Counted from `header` rather than `sections`, so the titles alone do not produce sections when
// no chip data were loaded.
long ConfirmViewController::numberOfSections(UITableView&) { return static_cast<long>(header.size()); }

long ConfirmViewController::numberOfRows(UITableView&, long section) {
  // The spacer section has an empty label group and so yields 0 rows; the signature section has
  // one empty label, which exists to give it its single row.
  return section >= 0 && section < static_cast<long>(header.size()) ? static_cast<long>(header[section].size()) : 0;
}

// Chooses among three cell kinds by section. The signature and terms sections are handled first;
// the remaining ones share the label and value cell.
std::shared_ptr<UITableViewCell> ConfirmViewController::cellForRow(UITableView& table, IndexPath indexPath) {
  const long section = indexPath.section;
  const long row = indexPath.row;
  if (section == kSignatureSection) {
    auto cell = table.dequeueReusableCell("SignatureCell", indexPath);
    auto signature = std::dynamic_pointer_cast<SignatureCell>(cell);
    if (!signature) return cell;
    if (auto label = signature->lbl_Owner.lock()) label->setText(text("text.method.biometric.prompt.registrant"));
    if (auto label = signature->lbl_notifi.lock()) label->setText(text("text.method.biometric.prompt.sign"));
    if (auto label = signature->lbl_Date.lock())
      label->setText(currentLanguageCode() == "EN" ? signatureDateTextEnglish() : signatureDateTextVietnamese());
    // The name printed under the signature is the holder's name from the chip, not the username.
    if (auto label = signature->lbl_fullName.lock()) label->setText(displayUppercased(name));
    auto self = std::static_pointer_cast<ConfirmViewController>(selfController());
    if (auto clear = signature->btn_clear.lock()) {
      clear->label->setText(text("button.title.clear"));
      clear->label->setSetTextColor(UIColor::red());
      clear->addTarget(self, &ConfirmViewController::clearSign, UIControlEventTouchUpInside);
    }
    // Makes this screen receive `didStart` and `didFinish` from the pad, which drive scrolling and
    // the finish button.
    signature->delegate = std::static_pointer_cast<SignatureCellDelegate>(self);
    return cell;
  }
  if (section == kTermsSection) {
    auto cell = table.dequeueReusableCell("confirmCell", indexPath);
    if (auto terms = std::dynamic_pointer_cast<ConfirmtermTableViewCell>(cell))
      if (auto label = terms->lblTerm.lock()) {
        // The terms text is kept as the label in `header`; the matching value in `data` is an
        // empty string.
        label->setText(displayUppercased(header[section][row]));
        label->setTextColor(UIColor::named("vexa-enable-textColor").value_or(enableTextColor()));
        label->setTextAlignment(NSTextAlignment::justified);
        label->setFont(appFont(AppFontKind::medium, 14));
      }
    return cell;
  }
  auto cell = table.dequeueReusableCell("InputCell", indexPath);
  auto input = std::dynamic_pointer_cast<Confirm1TableViewCell>(cell);
  if (!input) return cell;
  const auto [label, value] = shownTexts(section, row);
  if (auto heading = input->lblheader.lock()) heading->setText(label);
  // Uppercasing happens for display, so `data` keeps the values as stored, and those are what the
  // editor is handed.
  if (auto info = input->lblInfo.lock()) info->setText(displayUppercased(value));
  bool lastOfSection = false;
  bool editable = false;
  if (section == kContactSection) {
    lastOfSection = label == text("text.method.biometric.email");
    editable = true;
  } else {
    lastOfSection =
        label == text("text.method.biometric.prompt.name_of_spouse") || label == text("text.method.biometric.doe");
    // Username and organization can be edited in the first section, and phone and email cannot.
    // This must agree with the test in `didSelectRow`, or the marker would show on rows that do
    // not respond.
    editable = section == 0 && (row == 0 || row == 3);
    if (section == 0 && row == 3) log("cell organization:" + value, LogLevel::debug);
  }
  if (auto line = input->separator.lock()) line->setHidden(lastOfSection);
  if (auto marker = input->forwardView.lock()) marker->setHidden(!editable);
  if (auto image = input->fowardImg.lock())
    image->setTintColor(UIColor::named("vexa-enable-textColor").value_or(enableTextColor()));
  return cell;
}

// Returns the uppercased label and the stored value. The label lookup is unchecked, so callers
// must pass a section and row that exist in `header`; the value lookup is checked and falls back
// to an empty string, which covers a layout with labels but no data.
std::pair<std::string, std::string> ConfirmViewController::shownTexts(long section, long row) const {
  const size_t place = dataIndex(section, row);
  const bool held = section >= 0 && section < static_cast<long>(data.size()) && place < data[section].size();
  return {displayUppercased(header[section][row]), held ? data[section][place] : ""};
}

std::optional<CGFloat> ConfirmViewController::heightForRow(UITableView& table, IndexPath indexPath) {
  const long section = indexPath.section;
  // Signature and terms cells size themselves. The range tests have to come before `shownTexts`,
  // which indexes `header` directly.
  if (section == kSignatureSection || section == kTermsSection || section < 0 ||
      section >= static_cast<long>(header.size()) || indexPath.row < 0 ||
      indexPath.row >= static_cast<long>(header[section].size()))
    return UITableViewAutomaticDimension;
  const auto [label, value] = shownTexts(section, indexPath.row);
  // Measures the same uppercased strings that `cellForRow` displays, since uppercasing can change
  // where a line wraps. When no height is returned the row falls back to automatic sizing.
  return Confirm1TableViewCell::wrappedHeight(label, displayUppercased(value), table.bounds().size.width)
      .value_or(UITableViewAutomaticDimension);
}

std::optional<CGFloat> ConfirmViewController::heightForHeader(UITableView&, long section) {
  const bool titled = section >= 0 && section < static_cast<long>(sections.size()) && !sections[section].empty();
  // UIKit may read a zero height as a request for the default one, so untitled sections use the
  // smallest positive value instead.
  return titled ? 36 : CGFloatLeastNonzeroMagnitude;
}

std::optional<CGFloat> ConfirmViewController::heightForFooter(UITableView&, long) {
  return CGFloatLeastNonzeroMagnitude;
}

std::shared_ptr<UIView> ConfirmViewController::viewForHeader(UITableView& table, long section) {
  // The same condition as in `heightForHeader`: a section gets a view exactly when it gets the 36
  // point height.
  if (section < 0 || section >= static_cast<long>(sections.size()) || sections[section].empty()) return nullptr;
  auto holder = UIView::make(CGRect{0, 0, table.bounds().size.width, 36});
  auto label = UIView::make<UILabelPadding_Main>();
  label->setText(sections[section]);
  holder->addSubview(label);
  // Without this the label's autoresizing mask would become constraints that conflict with the
  // four edge anchors below.
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({
      label->leadingAnchor().constraintEqualTo(holder->leadingAnchor()),
      label->trailingAnchor().constraintEqualTo(holder->trailingAnchor()),
      label->topAnchor().constraintEqualTo(holder->topAnchor()),
      label->bottomAnchor().constraintEqualTo(holder->bottomAnchor()),
  });
  return holder;
}

void ConfirmViewController::didSelectRow(UITableView& table, IndexPath indexPath) {
  // Done before the editable test, so a tap on a read-only row does not leave it highlighted.
  table.deselectRow(indexPath, /*animated=*/true);
  const long section = indexPath.section;
  const long row = indexPath.row;
  // Contact rows 0 to 3 are accepted for both layouts; the following check against `header` cuts a
  // passport to its three rows, so row 3 is rejected there.
  const bool editable =
      (section == 0 && (row == 0 || row == 3)) || (section == kContactSection && row >= 0 && row <= 3);
  if (!editable || section >= static_cast<long>(header.size()) || row >= static_cast<long>(header[section].size()))
    return;
  auto editor = UIViewController::make<InputConfirmViewController>();
  // The editor is told which field it edits by the label text, not by an index, so the label must
  // be the localized string exactly as held in `header`.
  editor->kind = header[section][row];
  editor->data = data;
  // The chip result is passed along for the contact email alone; for other fields the editor's
  // `result` is left untouched.
  if (section == kContactSection && header[section][row] == text("text.method.biometric.email"))
    editor->result = result;
  presentOverFullScreen(*this, editor);
}

void ConfirmViewController::didStart(WunDrawSignatureView&) {
  // Scrolling is off while a stroke is drawn, otherwise a vertical stroke would move the table
  // instead of drawing.
  if (auto table = tableView.lock()) table->setScrollEnabled(false);
}

void ConfirmViewController::didFinish(WunDrawSignatureView& pad) {
  // Restored before the early returns, so a stroke that yields no signature or image does not
  // leave the table locked.
  if (auto table = tableView.lock()) table->setScrollEnabled(true);
  if (!pad.hasSignature()) return;
  auto image = pad.signatureImage(1);
  if (!image) return;
  signatureImg = image;
  // This only queues the check, which then reads the image stored just above.
  enableButtonIfNeeded();
  if (auto table = tableView.lock()) table->reloadData();
}

// Drops the stored image and disables the button together, so nothing can be submitted until
// `didFinish` stores a new image.
void ConfirmViewController::clearSign(UIButton&) {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen) return;
    screen->signatureImg = nullptr;
    if (auto button = screen->btnCon.lock()) button->setEnabled(false);
  });
}

// Enables the button when all three conditions hold and logs the first that fails. It never
// disables the button; that is done in `setupView` and `clearSign`.
void ConfirmViewController::enableButtonIfNeeded() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen) return;
    // Tests the outer list, the first group and then the string, in that order, because `data` is
    // empty when no document was decoded. Place [0][0] is the username.
    if (screen->data.empty() || screen->data[0].empty() || screen->data[0][0].empty())
      return appendToLogFile("enableButtonIfNeeded: invalid username");
    if (!screen->jwt || screen->jwt->empty()) return appendToLogFile("enableButtonIfNeeded: invalid jwt");
    if (!screen->signatureImg) return appendToLogFile("enableButtonIfNeeded: invalid signature");
    if (auto button = screen->btnCon.lock()) button->setEnabled(true);
  });
}

void ConfirmViewController::btnConTap(UIButton&) { submitRegistration(); }

void ConfirmViewController::submitRegistration() {
  // Without an image, or if it cannot be encoded as PNG, nothing is sent and no spinner appears.
  if (!signatureImg) return;
  auto png = signatureImg->pngData();
  if (!png) return;
  // The signature is encoded before the work is queued, so clearing the pad afterwards does not
  // change what is sent.
  DispatchQueue::main().async([weak = weakSelf(this), signature = base64EncodedString(*png)] {
    auto screen = weak.lock();
    if (!screen) return;
    showSpinner(*screen);
    Navexv2::shared()->registerOwner(
        screen->username, signature, /*registerTrialCert=*/true,
        Completion<bool, JSON>("ConfirmViewController.registerOwner", [weak](bool connected, JSON json) {
          std::printf("isConnectedSuccess:%s\n", connected ? "true" : "false");
          std::printf("json:%s\n", json.dump().c_str());
          if (!connected) return;
          // The reply is handed to the main queue because handling it changes the UI; the JSON is
          // moved into the block, which outlives this callback.
          DispatchQueue::main().async([weak, json = std::move(json)] {
            if (auto shown = weak.lock()) shown->handleRegisterReply(true, json);
          });
        }));
  });
}

void ConfirmViewController::handleRegisterReply(bool connected, JSON json) {
  if (!connected) return;
  // Both fields are required: a reply lacking the code or the description ends here without any
  // navigation or message.
  auto error = integerField(json, "error");
  auto description = stringField(json, "errorDescription");
  if (!error || !description) return;
  // Code 3249 is handled exactly like 0, as a completed registration.
  if (*error == 0 || *error == 3249) return openStartScreen();
  // Sets the flag and reuses the alert shown on load, which scrolls back to the username row so it
  // can be changed and submitted again.
  if (*error == 1032) {
    hideSpinner(*this);
    isExistUser = true;
    return checkUsernameExisted();
  }
  // Other codes show the server's description. The block holds just the message and looks up the
  // topmost screen when it runs, so the toast appears even if this screen has been covered or
  // closed.
  DispatchQueue::main().async([message = *description] {
    auto window = currentKeyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    auto top = root ? topmostViewController(root) : nullptr;
    if (!top) return;
    makeToast(*top->view(), message, HRToastConfig{});
    hideSpinner(*top);
  });
}

void ConfirmViewController::openStartScreen() {
  // Stored before the queued block, so the success is recorded even if this screen is gone by the
  // time the block runs.
  UserDefaults::standard().set(true, "isRegisterSuccess");
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen) return;
    auto start = UIViewController::make<NewMainController>();
    start->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    start->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
    animateTransitionFromRight(*screen);
    // The completion runs once the start screen is presented, so its toast and button exist by
    // then. It holds that screen weakly, and the button for creating an account is hidden because
    // registration has just succeeded.
    screen->present(start, /*animated=*/false, [shown = std::weak_ptr<NewMainController>(start)] {
      auto home = shown.lock();
      if (!home) return;
      home->toastAboveEntries(text("text.register.result.successfully"));
      if (auto button = home->btn_createAcc.lock()) button->setHidden(true);
    });
  });
}

void ConfirmViewController::backItemTap(UIBarButtonItem&) { confirmLeave(); }

// Asks before leaving. Accepting calls `leaveRegistration`; declining runs an empty handler and
// keeps all entered data.
void ConfirmViewController::confirmLeave() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen) return;
    showConfirmAlert(
        *screen, "", text("register.navex.v2.alert.message"),
        [weak] {
          if (auto leaving = weak.lock()) leaving->leaveRegistration();
        },
        [] {});
  });
}

// Clears the shared registration state and closes the screen. If the presenter is the verification
// method screen, its main panel is made visible again, since it stays on screen underneath.
void ConfirmViewController::leaveRegistration() {
  Navexv2::shared()->reset();
  // Looked up before `dismiss`, because a dismissed controller no longer has a presenter. With a
  // presenter of another type the cast gives null and the completion does nothing.
  auto method = std::weak_ptr<FaceLiveNessViewController>(
      std::dynamic_pointer_cast<FaceLiveNessViewController>(presentingViewController()));
  dismiss(/*animated=*/false, [method] {
    auto screen = method.lock();
    auto panel = screen ? screen->viewMain.lock() : nullptr;
    if (panel) panel->setHidden(false);
  });
}
