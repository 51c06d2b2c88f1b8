/*
 * Shows what was read from the document's chip as a table of four sections and leads on to the
 * face step. On load the chip result is laid out, as a passport or as a card, into `header` and
 * `data`, two parallel tables of titles and values addressed by section and row; the table's
 * callbacks read from these, while the machine-readable zone has a cell of its own. The continue
 * button is enabled one turn of the main queue later. `isUsernameExist` then decides its text and
 * effect: either the screen just closes, or its presenter opens the face check.
 */
#include "KORVANE_PELLIX/registration/entry/CitizenDetailViewController.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/FaceLiveNessViewController.h"
#include "KORVANE_PELLIX/registration/capture/MrzTableViewCell.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep1ViewController.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/registration/service/VEXAPassportData.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "KORVANE_PELLIX/ui/styled/FinalInputInfo.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextView.h"

namespace {

// Three lines of 30 characters, the layout of card-sized documents. A passport's zone has two
// lines of 44, so its 88 characters do not match and stay uncut.
constexpr size_t kZoneLength = 90;
constexpr size_t kZoneLine = 30;

std::string text(std::string_view key) { return localizedText(key); }

/// A 90-character zone as its three lines of 30; any other length unchanged.
std::string zoneLines(const std::string& zone) {
  if (zone.size() != kZoneLength) return zone;
  // Cuts at 30 and 60, giving characters 0–29, 30–59 and 60–89. The last piece needs no length
  // because the size is already known to be 90.
  return zone.substr(0, kZoneLine) + "\n" + zone.substr(kZoneLine, kZoneLine) + "\n" + zone.substr(2 * kZoneLine);
}

}  // namespace

void CitizenDetailViewController::loadView() { loadInterfaceFile(*this, "CitizenDetailViewController"); }

void CitizenDetailViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // The order is tied to that of `header` and `data`: validity, holder, document, zone.
  // `cellForRow` and `heightForRow` expect the zone at index 3.
  sections = {text("text.method.biometric.prompt.validity"), text("text.method.biometric.personal.info"),
              text("text.method.biometric.document.information"), text("text.method.biometric.mrz.from.chip")};
  auto table = tableView.lock();
  if (table) table->setSeparatorColor(UIColor::named("vexa-enable-textColor"));
  // Has to run before the zone is chosen below, because the passport rows fill `mrz`. Without a
  // result, a zone in it or the table, the set-up after this is skipped altogether.
  prepareRows();
  if (!result || result->mrz.empty() || !table) return;
  // A passport has already put its own zone in `mrz`, which then wins; the card rows leave it
  // alone, so the chip result's zone is used. A 90-character zone becomes 92 with its two line
  // breaks.
  mrz = zoneLines(mrz.empty() ? result->mrz : mrz);
  table->setBounces(false);
  auto self = std::static_pointer_cast<CitizenDetailViewController>(selfController());
  table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  // The identifiers must match those dequeued in `cellForRow`: dequeuing one that was never
  // registered raises an exception.
  table->registerNib("Confirm1TableViewCell", "InputCell");
  table->registerNib("MrzTableViewCell", "mrzcell");
  // From iOS 15 on, tables put extra space above each section header, and the property that
  // removes it exists only from that version; hence the check.
  if (ProcessInfo::processInfo().isOperatingSystemAtLeast({15, 0, 0}))
    table->setSectionHeaderTopPadding(CGFloatLeastNonzeroMagnitude);
  setupView();
}

void CitizenDetailViewController::prepareRows() {
  if (!result) return;
  auto [card, passport] = Navexv2::shared()->passportData(*result);
  // The presence of a passport record decides the document kind; without one, the rows are built
  // straight from the chip result.
  if (passport)
    preparePassportRows(*passport);
  else
    prepareCardRows(*result);
  // Either document's photograph is the chip's own: the passport record carries no image.
  if (!result->faceImage.empty()) idImage = UIImage::fromData(Data(result->faceImage.begin(), result->faceImage.end()));
}

void CitizenDetailViewController::preparePassportRows(const VEXAPassportData& passport) {
  std::string shownNationality = passport.nationality;
  // Only the code VNM is spelled out: VIETNAM when the stored language is `en_lang`, VIỆT NAM for
  // any other language or none. Another code, such as FRA, is shown as it came.
  if (shownNationality == "VNM")
    shownNationality =
        UserDefaults::standard().string("lang") == std::optional<std::string>("en_lang") ? "VIETNAM" : "VIỆT NAM";
  header = {{text("text.method.biometric.validity.result")}, passportHolderTitles(), passportDocumentTitles(), {""}};
  // Each section needs as many titles in `header` as it has values here: five for the holder, six
  // for the document. The row count comes from `data`, and `cellForRow` uses the same index in
  // `header` without checking it.
  data = {{text("text.method.biometric.prompt.validity")},
          {passport.name, localizedGenderText(passport.gender, false), shownNationality, passport.dob,
           passport.placeOfBirth},
          {passport.docType, passport.docNum, passport.personalNumber, passport.country, passport.doi, passport.doe},
          {""}};
  mrz = passport.mrz;
}

// Copies the chip's values into the screen's fields first, then lays those out as rows. `mrz` is
// not set here, which is why `viewDidLoad` falls back to the zone in the chip result.
void CitizenDetailViewController::prepareCardRows(const NFCInfo& card) {
  name = card.full_name;
  dob = card.dob;
  ethnic = card.ethnic;
  religion = card.religion;
  place_of_origin = card.place_of_origin;
  place_of_residence = card.place_of_residence;
  psersonal_identification = card.personal_identification;
  ex_personalNumber = card.ex_value;
  doi = card.doi;
  doe = card.doe;
  nationality = card.nationality;
  personalNumber = card.personal_number;
  std::string parents;
  // The spouse only comes with the parents: a chip without parents shows neither.
  if (card.parent_names) {
    parents = *card.parent_names;
    fullName_of_spouse = card.fullname_of_spouse;
  }
  // Fixed text, not a value read from the chip.
  country = "VIỆT NAM";
  resultValidity = text("text.method.biometric.prompt.validity");
  gender = localizedGenderText(card.gender, false);
  header = {{text("text.method.biometric.validity.result")}, cardHolderTitles(), cardDocumentTitles(), {""}};
  // Values stand in the order of their titles: eleven for the holder, six for the document.
  // Missing parents or spouse still take a row with empty text, so no later value slips under the
  // wrong title. The zone's section holds one empty string merely to give it a row.
  data = {{resultValidity},
          {name, gender, nationality, ethnic, religion, dob, place_of_origin, place_of_residence,
           psersonal_identification, parents, fullName_of_spouse},
          {text("text.method.biometric.citizen_card"), personalNumber, ex_personalNumber, country, doi, doe},
          {""}};
}

void CitizenDetailViewController::setupView() {
  if (auto container = navigationController()) container->setNavigationBarHidden(false, /*animated=*/true);
  if (auto bar = nav.lock()) styleRegistrationBar(*bar, Navexv2::shared()->navigationTitle());
  if (auto table = tableView.lock()) table->setBackgroundColor(UIColor::white());
  auto button = btnCon.lock();
  if (!button) return;
  button->label->setText(text("text.continue"));
  // Keeps the button from being tapped until the block below has settled what a tap will mean.
  button->setEnabled(false);
  button->setupView();
  // Runs after the current turn of the main queue, so `isUsernameExist` is read then and not while
  // the view loads. A screen gone by that time is left alone.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen) return;
    auto shown = screen->btnCon.lock();
    if (!shown) return;
    if (screen->isUsernameExist) {
      shown->label->setText(text("button.title.citizen.cancel"));
      // The alert waits one turn more than the button's text: a screen whose view is not yet in a
      // window cannot present anything, and this work began during loading.
      DispatchQueue::main().async([weak] {
        if (auto later = weak.lock())
          showMessageAlert(*later, "", text("text.sendcapture.checkexist.notifi"), [](UIAlertAction&) {});
      });
    } else {
      shown->label->setText(text("text.continue"));
    }
    shown->setEnabled(true);
    shown->setupView();
  });
}

void CitizenDetailViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  auto table = tableView.lock();
  if (!result || !table) return;
  // Set again at each layout pass because the photograph's header depends on the view's width,
  // which loading does not yet settle.
  setDocumentPhotoHeader(*table, view()->bounds().size.width, idImage);
}

long CitizenDetailViewController::numberOfSections(UITableView&) { return static_cast<long>(data.size()); }

long CitizenDetailViewController::numberOfRows(UITableView&, long section) {
  return section < static_cast<long>(data.size()) ? static_cast<long>(data[section].size()) : 0;
}

std::shared_ptr<UITableViewCell> CitizenDetailViewController::cellForRow(UITableView& table, IndexPath indexPath) {
  if (indexPath.section == 3 && indexPath.row == 0) {
    auto cell = std::dynamic_pointer_cast<MrzTableViewCell>(table.dequeueReusableCell("mrzcell", indexPath));
    if (auto label = cell ? cell->mrzLine1.lock() : nullptr) {
      // Taken from `mrz`, not from `data`, whose entry for this row is empty.
      label->setText(mrz);
      label->setTextAlignment(NSTextAlignment::justified);
      // A zone has no spaces to break at, so a line too wide for the label wraps between
      // characters; zero lines below means no limit on their number.
      label->setLineBreakMode(NSLineBreakMode::byCharWrapping);
      label->setNumberOfLines(0);
    }
    return cell;
  }
  auto cell = table.dequeueReusableCell("InputCell", indexPath);
  auto row = std::dynamic_pointer_cast<Confirm1TableViewCell>(cell);
  if (!row) return cell;
  const std::string label = displayUppercased(header[indexPath.section][indexPath.row]);
  if (auto heading = row->lblheader.lock()) heading->setText(label);
  if (auto value = row->lblInfo.lock()) value->setText(displayUppercased(data[indexPath.section][indexPath.row]));
  const bool last = label == text("text.method.biometric.prompt.validity") ||
                    label == text("text.method.biometric.prompt.name_of_spouse") ||
                    label == text("text.method.biometric.doe");
  if (auto line = row->separator.lock()) line->setHidden(last);
  // Nothing here is edited: no forward marker invites a tap.
  if (auto marker = row->forwardView.lock()) marker->setHidden(true);
  return cell;
}

std::optional<CGFloat> CitizenDetailViewController::heightForRow(UITableView& table, IndexPath indexPath) {
  const auto s = static_cast<size_t>(indexPath.section), r = static_cast<size_t>(indexPath.row);
  // Signs are tested before the converted indices are used, as a negative index would turn into a
  // huge unsigned one. The zone's row sizes itself from its label, and an index outside either
  // table gets the automatic height too.
  if ((indexPath.section == 3 && indexPath.row == 0) || indexPath.section < 0 || indexPath.row < 0 ||
      s >= header.size() || r >= header[s].size() || s >= data.size() || r >= data[s].size())
    return UITableViewAutomaticDimension;
  // Measures the same uppercased strings that `cellForRow` displays; capitals are wider, so
  // measuring the raw text could give a row too low for its wrapped lines.
  return Confirm1TableViewCell::wrappedHeight(displayUppercased(header[s][r]), displayUppercased(data[s][r]),
                                              table.bounds().size.width)
      .value_or(UITableViewAutomaticDimension);
}

std::optional<CGFloat> CitizenDetailViewController::heightForHeader(UITableView&, long) { return 36; }
// The smallest positive height in place of zero, which grouped tables take as a request for their
// default footer.
std::optional<CGFloat> CitizenDetailViewController::heightForFooter(UITableView&, long) {
  return CGFloatLeastNonzeroMagnitude;
}

std::shared_ptr<UIView> CitizenDetailViewController::viewForHeader(UITableView&, long section) {
  auto label = UIView::make<UILabelPadding_Main>();
  if (section < static_cast<long>(sections.size())) label->setText(sections[section]);
  return label;
}

void CitizenDetailViewController::didSelectRow(UITableView& table, IndexPath indexPath) {
  table.deselectRow(indexPath, /*animated=*/true);
}

void CitizenDetailViewController::btnConTap(UIButton&) {
  // Taken before dismissing, since the link to the presenter is gone once the screen has closed.
  // The block likewise copies the flag and the chip result, so it needs nothing from this screen.
  auto presenter = std::weak_ptr<UIViewController>(presentingViewController());
  dismiss(/*animated=*/false, [presenter, known = isUsernameExist, chip = result] {
    // For an existing user name the button reads as a cancel, and closing is all it does;
    // otherwise the face step opens over the former presenter with the chip result.
    if (known) return;
    auto screen = presenter.lock();
    if (!screen) return;
    auto next = UIViewController::make<FaceLiveNessViewController>();
    next->result = chip;
    next->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    next->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
    screen->present(next, /*animated=*/true);
  });
}

void CitizenDetailViewController::btnBackTap(UIBarButtonItem&) { confirmLeavingChipRoad(*this); }
