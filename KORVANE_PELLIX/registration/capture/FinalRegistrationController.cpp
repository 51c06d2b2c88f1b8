/*
 * Gathers the last registration data, has it checked and signed by the owner, and sends it. On
 * load the document reading fills string fields, which are copied into `data`; from then on the
 * table, the editor's input, the completeness check and the request all read `data` by section and
 * row. A finished signature enables the continue button when the mandatory rows are filled, and
 * clearing it disables the button. Submitting builds one JSON body from the rows, photographs and
 * signature, and the reply either closes everything above the root screen, asks for another
 * username or shows the service's message.
 */
#include "KORVANE_PELLIX/registration/capture/FinalRegistrationController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/OCRAddress.h"
#include "KORVANE_PELLIX/registration/capture/RegistrationDates.h"
#include "KORVANE_PELLIX/registration/entry/EdittingDataController.h"
#include "KORVANE_PELLIX/registration/service/ImageResizing.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SingleLeftLabelCell.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/PendingCountButton.h"
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"
#include "KORVANE_PELLIX/ui/styled/TextHelpers.h"
#include "KORVANE_PELLIX/ui/widgets/SignatureView.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextView.h"

#include <algorithm>

namespace {

// These counts must match the rows built in `setupTableAndRows`; `hasRowShape` tests them before
// code reads `data` by fixed position.
constexpr size_t kMandatoryRows = 6;
constexpr size_t kOptionalRows = 5;
constexpr int kTakenUsername = 1032;
constexpr int kHeldForReview = 3249;

std::string text(std::string_view key) { return localizedText(key); }

/// Redrawn opaque at its own size, then JPEG at the lowest quality, in Base64; "" when it does
/// not convert.
std::string encodedPhotograph(const UIImage& image) {
  // A failed redraw and a failed conversion both give an empty string, which `submitRegistration`
  // still puts into the body under the photograph's key.
  auto redrawn = resized(image, /*opaque=*/true, 1.0);
  auto jpeg = redrawn ? redrawn->jpegData(0.0) : std::nullopt;
  return jpeg ? base64EncodedString(*jpeg) : std::string();
}

/// The number read from the document when it is long enough for its kind; "" otherwise.
std::string documentNumber(const DocumentData& document) {
  std::optional<OCRType> kind;
  // The document's type is matched against the raw values of four kinds. A type outside them
  // leaves `kind` empty and gives no number, so the row starts blank.
  for (OCRType candidate :
       {OCRType::PASSPORT, OCRType::CITIZEN_CARD, OCRType::CITIZEN_CARD_NON_CHIP, OCRType::IDENTITY_CARD})
    if (rawValue(candidate) == document.document_type) kind = candidate;
  if (!kind) return "";
  // Too short a reading is dropped whole, not shown in part: a passport number of 7 characters
  // gives an empty string, one of 8 is kept. A blank row then holds back the continue button until
  // it is filled.
  auto kept = [](const std::string& number, size_t least) {
    return countCharacters(number) >= least ? number : std::string();
  };
  switch (*kind) {
    case OCRType::PASSPORT: return kept(document.passport_number, 8);
    case OCRType::CITIZEN_CARD:
    case OCRType::CITIZEN_CARD_NON_CHIP: return kept(document.document_number, 12);
    case OCRType::IDENTITY_CARD: return kept(document.document_number, 9);
  }
  return "";
}

/// The place as the catalogue names it; the reading itself when nothing of it is left once the
/// type words are out.
std::string normalizedPlace(const std::string& reading) { return normalizeOCRAddress(reading).value_or(reading); }

// Turns the day-first date of the row into the year-first one of the request, so "05-11-1990"
// becomes "1990-11-05". An empty date skips the conversion and stays empty.
std::string birthDateForService(const std::string& shown) {
  return shown.empty() ? std::string() : dateConvertFromYearToDate("dd-MM-yyyy", "yyyy-MM-dd", shown);
}

}  // namespace

void FinalRegistrationController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void FinalRegistrationController::viewDidLoad() {
  UIViewController::viewDidLoad();
  addCancelToRootButton(navItem.lock());
  // The texts come before the table: they set the default nationality, which the table setup
  // copies into `data` unless a document reading replaces it.
  setupTexts();
  setupTableAndRows();
  if (auto button = btn_continue.lock())
    button->addTarget(std::static_pointer_cast<FinalRegistrationController>(selfController()),
                      &FinalRegistrationController::tapContinue, UIControlEventTouchUpInside);
  scheduleUsernameCheck();
}

void FinalRegistrationController::setupTexts() {
  nationality = text("text.register.prompt.info.nation.default");
  if (auto button = btn_continue.lock()) {
    button->label->setText(text("text.finish"));
    button->setupView();
  }
  const std::string title = RegistrationHelper::shared()->navigationTitle();
  if (auto bar = navBar.lock()) {
    styleRegistrationBar(*bar, title);
    // The arrow is templated together with the bar's look; without a bar outlet the title goes
    // straight to the navigation item.
    templateBackArrow(*bar);
  } else if (auto item = navItem.lock()) {
    item->setTitle(title);
  }
}

void FinalRegistrationController::setupTableAndRows() {
  auto table = tb_info.lock();
  if (table) {
    // From iOS 15 on, tables add padding above section headers by default; zero keeps the bands
    // flush with the rows. The setter does not exist on earlier systems, hence the version test.
    if (ProcessInfo::processInfo().isOperatingSystemAtLeast({15, 0, 0})) table->setSectionHeaderTopPadding(0);
    auto self = std::static_pointer_cast<FinalRegistrationController>(selfController());
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setBounces(false);
    table->layer()->setMasksToBounds(true);
    for (const char* cell : {"PortrailCell", "LabelDualCell2", "SingleLeftLabelCell", "SignatureCell"})
      table->registerNib(cell, cell);
  }
  // `header`, `titleLabel` and `data` share one section index: portrait, mandatory, optional,
  // terms, signature. The row order matters too, since a row's index becomes its MandatoryType or
  // OptionalType and the request picks values by position. A row added or moved here has to change
  // there as well.
  header = {"", text("label.register.info.mandatory"), text("label.register.info.optional"), "", ""};
  titleLabel = {{},
                {text("text.method.biometric.prompt.title_register_information_username"),
                 text("text.register.prompt.sendcapture.fullname"), text("text.method.biometric.dob"),
                 text("text.method.biometric.gender"), text("text.register.prompt.info.documentNumber"),
                 text("text.method.biometric.prompt.place_of_residence")},
                {text("text.method.biometric.prompt.nationality"), text("text.method.biometric.prompt.ethnic"),
                 text("text.method.biometric.prompt.religion"), text("text.method.biometric.prompt.place_of_origin"),
                 text("label.register.info.optional.address")},
                {},
                {}};
  // Has to run before `data` is built: the strings are copied, so a later change to a field such
  // as `fullname` does not reach the table.
  fillFromDocumentReading();
  data = {{},
          {username, fullname, dob, gender, numberCard, placeOfResidence},
          {nationality, ethnic, religion, placeOfOrigin, address},
          {},
          {}};
  if (table) table->reloadData();
}

void FinalRegistrationController::fillFromDocumentReading() {
  auto reading = RegistrationHelper::shared()->ocrInfo();
  // Without a reading the fields keep what they had, among them the default nationality from
  // `setupTexts`.
  if (!reading) return;
  const DocumentData& document = reading->document_data;
  fullname = document.full_name;
  // A birth date that cannot be normalized leaves `dob` as it was instead of blanking it.
  if (auto shown = normalizeBirthDate(document.birth_date); !shown.empty()) dob = shown;
  // An unknown gender becomes empty text, so the mandatory row counts as missing until the owner
  // chooses.
  gender = localizedGenderText(document.gender, /*emptyIfUnknown=*/true);
  numberCard = documentNumber(document);
  placeOfResidence = normalizedPlace(document.place_of_residence);
  placeOfOrigin = normalizedPlace(document.place_of_origin);
  nationality = "Việt Nam";
  ethnic = document.ethnicity;
  religion = document.religion;
}

void FinalRegistrationController::scheduleUsernameCheck() {
  // Used on load and again after a reply that the username is taken. The half second lets the
  // screen settle before an alert is presented on it, and the weak capture lets the screen close
  // in the meantime.
  DispatchQueue::main().asyncAfter(0.5, [weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->showUsernameTakenAlertIfNeeded();
  });
}

void FinalRegistrationController::showUsernameTakenAlertIfNeeded() {
  // The flag may be set before this screen loads or by `handleFinalizeReply`; while it is false
  // the scheduled check ends here.
  if (!alreadyExistUser) return;
  hideSpinner(*this);
  showMessageAlert(*this, "", text("text.method.biometric.prompt.username_existed"),
                   [weak = weakSelf(this)](UIAlertAction&) {
                     // Closing the alert brings the top of the table back into view, near the
                     // username in the first mandatory row.
                     if (auto self = weak.lock()) self->scrollToTop();
                   });
}

void FinalRegistrationController::scrollToTop() {
  if (auto table = tb_info.lock()) table->scrollToRow(IndexPath{0, 0}, UITableViewScrollPosition::none, true);
}

bool FinalRegistrationController::hasRowShape() const {
  // `data` needs at least three sections, with 6 rows in the second and 5 in the third. Code that
  // indexes rows by number relies on this to stay within bounds.
  return data.size() > 2 && data[1].size() == kMandatoryRows && data[2].size() == kOptionalRows;
}

// MARK: The rows

long FinalRegistrationController::numberOfSections(UITableView&) { return static_cast<long>(titleLabel.size()); }

long FinalRegistrationController::numberOfRows(UITableView&, long section) {
  // These sections have no titles, so counting them would give 0; the portrait, the terms and the
  // signature take one row each.
  if (section == 0 || section == 3 || section == 4) return 1;
  if (section < 0 || section >= static_cast<long>(titleLabel.size())) return 0;
  return static_cast<long>(titleLabel[static_cast<size_t>(section)].size());
}

std::shared_ptr<UITableViewCell> FinalRegistrationController::cellForRow(UITableView& table, IndexPath indexPath) {
  const auto section = static_cast<size_t>(indexPath.section);
  const auto row = static_cast<size_t>(indexPath.row);
  if (indexPath.section == 0) {
    auto cell = std::dynamic_pointer_cast<PortrailCell>(table.dequeueReusableCell("PortrailCell", indexPath));
    if (!cell) return UITableViewCell::make(UITableViewCellStyle::default_, std::nullopt);
    if (auto portrait = RegistrationHelper::shared()->portraitImage())
      if (auto image = cell->portrailImage.lock()) image->setImage(portrait);
    // The portrait is for viewing; with touches off, tapping it selects no row.
    cell->setUserInteractionEnabled(false);
    return cell;
  }
  // Title and value come from separate arrays, so the row must exist in both before either is
  // read.
  if ((indexPath.section == 1 || indexPath.section == 2) && section < titleLabel.size() && section < data.size() &&
      row < titleLabel[section].size() && row < data[section].size()) {
    auto cell = std::dynamic_pointer_cast<LabelDualCell2>(table.dequeueReusableCell("LabelDualCell2", indexPath));
    if (!cell) return UITableViewCell::make(UITableViewCellStyle::default_, std::nullopt);
    if (auto left = cell->leftLabel.lock()) left->setText(displayUppercased(titleLabel[section][row]));
    if (auto right = cell->rightLabel.lock()) right->setText(displayUppercased(data[section][row]));
    cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
    bool takesTouches = true;
    if (indexPath.section == 1) {
      cell->mandatoryType = mandatoryTypeFromRaw(indexPath.row);
      // Cells are reused between the two sections, so the type of the other section is cleared; a
      // stale one would stay beside the new one.
      cell->optionalType = std::nullopt;
      if (row == kMandatoryRows - 1)
        if (auto line = cell->separator.lock()) line->setBackgroundColor(UIColor::clear());
    } else {
      cell->optionalType = optionalTypeFromRaw(indexPath.row);
      cell->mandatoryType = std::nullopt;
      // The nationality row cannot be edited: touches are turned off and the chevron hidden.
      // `openEditor` tests the same touch setting, so the rule is kept in one place.
      takesTouches = cell->optionalType != OptionalType::national;
    }
    cell->setUserInteractionEnabled(takesTouches);
    if (auto chevron = cell->forwardView.lock()) chevron->setHidden(!takesTouches);
    return cell;
  }
  if (indexPath.section == 3) {
    auto cell =
        std::dynamic_pointer_cast<SingleLeftLabelCell>(table.dequeueReusableCell("SingleLeftLabelCell", indexPath));
    if (!cell) return UITableViewCell::make(UITableViewCellStyle::default_, std::nullopt);
    if (auto label = cell->label.lock()) label->setText(text("text.register.document.prompt.confirm_term"));
    cell->layer()->setMasksToBounds(true);
    return cell;
  }
  if (indexPath.section == 4) {
    auto cell = std::dynamic_pointer_cast<SignatureCell>(table.dequeueReusableCell("SignatureCell", indexPath));
    if (!cell) return UITableViewCell::make(UITableViewCellStyle::default_, std::nullopt);
    if (auto label = cell->lbl_Owner.lock()) label->setText(text("text.method.biometric.prompt.registrant"));
    if (auto label = cell->lbl_notifi.lock()) label->setText(text("text.method.biometric.prompt.sign"));
    if (auto clear = cell->btn_clear.lock()) {
      clear->label->setText(text("button.title.clear"));
      clear->label->setSetTextColor(UIColor::red());
      // The same target and action are kept once, however often the row is handed out.
      clear->addTarget(std::static_pointer_cast<FinalRegistrationController>(selfController()),
                       &FinalRegistrationController::clearSign, UIControlEventTouchUpInside);
    }
    // Any language code other than "EN" gets the Vietnamese date text.
    if (auto label = cell->lbl_Date.lock())
      label->setText(currentLanguageCode() == "EN" ? signatureDateTextEnglish() : signatureDateTextVietnamese());
    // The name under the signature is read from `data`, not from `fullname`, so it follows the
    // mandatory row above.
    if (auto label = cell->lbl_fullName.lock())
      label->setText(hasRowShape() ? data[1][static_cast<size_t>(rawValue(MandatoryType::fullname))] : "");
    if (auto pad = cell->signaturePad.lock()) pad->setBackgroundColor(mainBackgroundColor().withAlphaComponent(0));
    // The cell reports the start and end of a stroke to this screen, which stops and restarts
    // scrolling and takes the image.
    cell->delegate = std::static_pointer_cast<FinalRegistrationController>(selfController());
    return cell;
  }
  return UITableViewCell::make(UITableViewCellStyle::default_, std::nullopt);
}

std::optional<CGFloat> FinalRegistrationController::heightForRow(UITableView& table, IndexPath indexPath) {
  const auto section = static_cast<size_t>(indexPath.section);
  const auto row = static_cast<size_t>(indexPath.row);
  // Measures the same converted title and value that `cellForRow` shows, so height and content
  // agree. Before layout the table's width is 0, and the screen's width stands in for it.
  if ((indexPath.section == 1 || indexPath.section == 2) && section < titleLabel.size() && section < data.size() &&
      row < titleLabel[section].size() && row < data[section].size())
    return LabelDualCell2::rowHeight(
        displayUppercased(titleLabel[section][row]), displayUppercased(data[section][row]),
        table.bounds().size.width > 0 ? table.bounds().size.width : UIScreen::main().bounds().size.width);
  return UITableViewAutomaticDimension;
}

std::optional<CGFloat> FinalRegistrationController::heightForHeader(UITableView&, long section) {
  // The smallest positive height is used because a grouped table takes 0 as a request for its
  // default spacing. The 35 must match the band made in `viewForHeader`.
  return section == 1 || section == 2 ? 35 : CGFloatLeastNonzeroMagnitude;
}

std::optional<CGFloat> FinalRegistrationController::heightForFooter(UITableView&, long) {
  return CGFloatLeastNonzeroMagnitude;
}

std::shared_ptr<UIView> FinalRegistrationController::viewForHeader(UITableView&, long section) {
  if (section != 1 && section != 2) return nullptr;
  const CGFloat width = UIScreen::main().bounds().size.width;
  auto band = UIView::make(CGRect{0, 0, width, 35});
  auto label = UIView::make<UILabelPadding_Main>(CGRect{0, 0, width, 35});
  label->setPadding(UIEdgeInsets{10, 10, 10, 10});
  if (static_cast<size_t>(section) < header.size()) label->setText(header[static_cast<size_t>(section)]);
  // The label's look sizes it to its text as it is made: the band fills the header again.
  label->setFrame(CGRect{0, 0, width, 35});
  label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  band->addSubview(label);
  return band;
}

void FinalRegistrationController::didSelectRow(UITableView&, IndexPath indexPath) {
  // The work is put on the main queue and so runs after the table has finished handling the
  // selection.
  DispatchQueue::main().async([weak = weakSelf(this), indexPath] {
    auto self = weak.lock();
    if (!self) return;
    if (indexPath.section == 1 || indexPath.section == 2) return self->openEditor(indexPath);
    if (indexPath.section == 3)
      if (auto table = self->tb_info.lock()) table->setScrollEnabled(false);
  });
}

void FinalRegistrationController::openEditor(IndexPath indexPath) {
  auto table = tb_info.lock();
  // A row scrolled out of view has no cell, and then no editor opens.
  auto cell = table ? std::dynamic_pointer_cast<LabelDualCell2>(table->cellForRow(indexPath)) : nullptr;
  if (!cell || !cell->isUserInteractionEnabled()) return;
  auto editor = UIViewController::make<EdittingDataController>();
  editor->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  editor->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  if (indexPath.section == 1)
    editor->mandatoryType = cell->mandatoryType;
  else
    editor->optionalType = cell->optionalType;
  // The editor starts from the text on screen, which has been through `displayUppercased`, not
  // from the string in `data`.
  if (auto right = cell->rightLabel.lock()) editor->textValue = right->text();
  // Rebuilt right before it is handed over, so the editor gets the current rows and not those of
  // an earlier opening.
  buildInputInfo();
  editor->inputObject = inputObject;
  present(editor, /*animated=*/false, [weak = weakSelf(this)] {
    auto self = weak.lock();
    if (auto shown = self ? self->tb_info.lock() : nullptr) shown->reloadData();
  });
}

// MARK: The signature

void FinalRegistrationController::didStart(WunDrawSignatureView&) {
  // Scrolling is stopped while a stroke is drawn, otherwise the table would take a vertical stroke
  // as a drag.
  if (auto table = tb_info.lock()) table->setScrollEnabled(false);
}

void FinalRegistrationController::didFinish(WunDrawSignatureView& pad) {
  // Turned on again before the signature test, so a touch that left no stroke cannot keep the
  // table locked.
  if (auto table = tb_info.lock()) table->setScrollEnabled(true);
  if (!pad.hasSignature()) return;
  signatureImg = pad.signatureImage(1);
  // The button is checked again here because the last mandatory value may have been filled in
  // before the signing.
  if (signatureImg) updateContinueButton();
}

void FinalRegistrationController::clearSign(UIButton&) { clearSignature(); }

void FinalRegistrationController::clearSignature() {
  // Image and button change in one block on the main queue, so the button is not left enabled
  // without a signature between the two.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto self = weak.lock();
    if (!self) return;
    self->signatureImg = nullptr;
    if (auto button = self->btn_continue.lock()) {
      // `setupView` follows each change of the enabled state so that the button's look is redrawn
      // to match it.
      button->setEnabled(false);
      button->setupView();
    }
  });
}

void FinalRegistrationController::updateContinueButton() {
  auto button = btn_continue.lock();
  // With no signature, button or complete set of rows, the button keeps its present state;
  // disabling it after a clear is done by `clearSignature`.
  if (!signatureImg || !button || !hasRowShape()) return;
  bool complete = true;
  for (size_t row = 0; row < kMandatoryRows; ++row) {
    const std::string& value = data[1][row];
    // The date is tested in its converted form, so a text that converts to nothing counts as
    // missing although the row shows something. With five rows filled and this one empty, the
    // button stays disabled.
    if (row == static_cast<size_t>(rawValue(MandatoryType::dob)))
      complete = complete && !birthDateForService(value).empty();
    else
      complete = complete && !value.empty();
  }
  button->setEnabled(complete);
  button->setupView();
}

void FinalRegistrationController::buildInputInfo() {
  // A wrong shape leaves the earlier `inputObject` in place.
  if (data.empty() || !hasRowShape()) return;
  const auto& mandatory = data[1];
  const auto& optional = data[2];
  // The arguments go by position: six mandatory values, then five optional ones, in table order.
  // The birth date is the one value converted on the way, to the year-first form.
  inputObject.emplace(mandatory[0], mandatory[1], birthDateForService(mandatory[2]), mandatory[3], mandatory[4],
                      mandatory[5], optional[0], optional[1], optional[2], optional[3], optional[4]);
}

// MARK: Finishing

void FinalRegistrationController::tapContinue(UIButton&) { submitRegistration(); }

void FinalRegistrationController::back(UIBarButtonItem&) { dismissFromLeft(*this); }

void FinalRegistrationController::submitRegistration() {
  if (!hasRowShape()) return;
  const auto& mandatory = data[1];
  const auto& optional = data[2];
  auto client = RegistrationHelper::shared();
  const RsspDocumentType type = client->rsspDocumentType();
  JSON body = JSON::object();
  body["requestID"] = client->requestVerifiID();
  body["lang"] = currentLanguageCode();
  // Lower-cased and trimmed for the request alone: " Anna1 " is sent as "anna1" while the row
  // keeps what was typed.
  body["username"] = trimmingCharacters(lowercased(mandatory[0]), CharacterSet::whitespacesAndNewlines());
  body["fullname"] = mandatory[1];
  body["dateOfBirth"] = birthDateForService(mandatory[2]);
  body["documentNumber"] = mandatory[4];
  body["documentType"] = rawValue(type);
  auto front = client->frontImage();
  // A missing photograph ends the submission here. The spinner starts further down, after the body
  // is complete, so none of these early returns leaves one turning.
  if (!front) return;
  body["documentFront"] = encodedPhotograph(*front);
  // A passport needs no back photograph; for the other types a missing one stops the submission.
  if (type != RsspDocumentType::passport) {
    auto backImage = client->backImage();
    if (!backImage) return;
    body["documentBack"] = encodedPhotograph(*backImage);
  }
  auto portrait = client->portraitImage();
  if (!portrait) return;
  body["picture"] = encodedPhotograph(*portrait);
  // Gender is taken from the input object's value and not from the localized text in the row,
  // which changes with the language. Without a value the key is left out.
  if (inputObject && inputObject->genderValue) body["gender"] = *inputObject->genderValue;
  body["nationality"] = optional[0];
  // Empty place of origin, address, ethnic group and religion are omitted, not sent as empty
  // strings; nationality and place of residence are sent as they are.
  if (!optional[3].empty()) body["placeOfOrigin"] = optional[3];
  body["placeOfResidence"] = mandatory[5];
  if (!optional[4].empty()) body["address"] = optional[4];
  if (!optional[1].empty()) body["ethnic"] = optional[1];
  if (!optional[2].empty()) body["religion"] = optional[2];
  body["registerTrialCert"] = true;
  // A signature that is missing or does not convert to PNG is written to the log, and the request
  // goes without the `handSignature` key.
  if (!signatureImg)
    appendToLogFile("Signature is empty");
  else if (auto png = signatureImg->pngData())
    body["handSignature"] = base64EncodedString(*png);
  else
    appendToLogFile("handSignatureData is empty");
  auto weak = weakSelf(this);
  // Queued before the request starts, so on the main queue the spinner is shown before the reply's
  // block can hide it.
  DispatchQueue::main().async([weak] {
    if (auto self = weak.lock()) showSpinner(*self);
  });
  client->registrationFinalize(body, [weak](bool ok, JSON reply) {
    // The reply may arrive on another thread, so it is moved to the main queue before it touches
    // the screen. If the screen has closed by then, the reply is ignored.
    DispatchQueue::main().async([weak, ok, reply = std::move(reply)] {
      if (auto self = weak.lock()) self->handleFinalizeReply(ok, reply);
    });
  });
}

void FinalRegistrationController::handleFinalizeReply(bool ok, const JSON& reply) {
  // Comes before the tests on the reply, so the spinner goes on each path, a failed request
  // included.
  hideSpinner(*this);
  if (!ok) return;
  const int64_t code = jsonErrorCode(reply);
  // Both codes count as a finished registration and set the stored flag. They differ in the
  // message: 0 shows the app's own text, 3249 the description in the reply, or nothing if it has
  // none.
  if (code == 0 || code == kHeldForReview) {
    UserDefaults::standard().set(true, "isRegisterSuccess");
    const std::string message = code == 0 ? text("text.register.result.successfully")
                                          : errorDescription(std::optional<JSON>(reply)).value_or("");
    // The root is reached through the window while this screen is still in it; after the dismissal
    // the view has no window to ask.
    auto window = view()->window();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) return;
    // Dismissing from the root closes this screen with everything else above it, so the closure
    // holds just the message. The top screen is looked up afterwards; if it is not the start
    // screen, no toast appears and its create-account button is not hidden.
    root->dismiss(/*animated=*/false, [message] {
      auto start = std::dynamic_pointer_cast<NewMainController>(topmostViewController(keyWindowRootViewController()));
      if (!start) return;
      start->toastAboveEntries(message);
      if (auto button = start->btn_createAcc.lock()) button->setHidden(true);
    });
    return;
  }
  // The owner stays here with the rows and signature kept; the flag makes the scheduled check show
  // the alert half a second later.
  if (code == kTakenUsername) {
    alreadyExistUser = true;
    return scheduleUsernameCheck();
  }
  // Any other code leaves the screen open for another try, with the reply's description as a
  // toast, empty when it has none.
  makeToast(*view(), errorDescription(std::optional<JSON>(reply)).value_or(""), HRToastConfig{});
}
