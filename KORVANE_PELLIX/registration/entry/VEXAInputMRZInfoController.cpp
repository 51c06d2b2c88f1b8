/*
 * Runs a form whose state lives in the labels of three rows: a tap opens an editor for that row,
 * and Continue reads the labels back. Submitting stores the values in the shared MrzObject first
 * and then asks the shared Navexv2 about the number. An answer marks step one as done and hops to
 * the main queue before the screen moves on. Rows and button are held weakly, so they are locked
 * at the moment of use.
 */
#include "KORVANE_PELLIX/registration/entry/VEXAInputMRZInfoController.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/VEXAMrzScannerController.h"
#include "KORVANE_PELLIX/registration/entry/MRZEditableController.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"

namespace {

constexpr size_t kDocumentNumberLength = 9;

// A row that has gone and a row without text both read as "", so callers treat either one as not
// filled in.
std::string rowValue(const std::weak_ptr<VexaMRZButton>& row) {
  auto button = row.lock();
  return button ? button->rightLabel->text().value_or("") : std::string();
}

/// The last nine characters as a person sees them; a shorter number whole, as a passport number
/// of eight is.
std::string documentNumberOf(const std::string& number) { return suffix(number, kDocumentNumberLength); }

}  // namespace

void VEXAInputMRZInfoController::loadView() { loadInterfaceFile(*this, "VEXAInputMRZInfoController"); }

void VEXAInputMRZInfoController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = navItem.lock()) item->setTitle(Navexv2::shared()->navigationTitle());
  const std::pair<std::weak_ptr<VexaMRZButton>, const char*> rows[] = {
      {btn_cardno, "text.method.biometric.personalnumber"},
      {btn_dob, "text.method.biometric.dob"},
      {btn_doe, "text.method.biometric.doe"}};
  for (const auto& [weak, key] : rows)
    if (auto row = weak.lock()) row->leftLabel->setText(localizedText(key));
  if (auto button = btn_continue.lock()) button->label->setText(localizedText("button.title.continue"));
  updateContinueButton();
}

// Nothing in this class watches the labels, so this has to run again after a row's value changes.
void VEXAInputMRZInfoController::updateContinueButton() {
  auto button = btn_continue.lock();
  if (!button) return;
  button->setEnabled(!rowValue(btn_cardno).empty() && !rowValue(btn_dob).empty() && !rowValue(btn_doe).empty());
  // Follows setEnabled so that the button is set up with its new state.
  button->setupView();
}

void VEXAInputMRZInfoController::openEditable(UIButton& sender) { openEditor(sender); }

// The tapped row is recognised by comparing pointers with the two date rows; any other
// VexaMRZButton is edited as the document number. A sender of another type opens nothing.
void VEXAInputMRZInfoController::openEditor(UIButton& sender) {
  auto editor = UIViewController::make<MRZEditableController>();
  auto row = dynamic_cast<VexaMRZButton*>(&sender);
  if (!row) return;
  const std::string current = row->rightLabel->text().value_or("");
  if (row == btn_doe.lock().get())
    editor->mrzInputType = VexaMRZEditableType::doe;
  else if (row == btn_dob.lock().get())
    editor->mrzInputType = VexaMRZEditableType::dob;
  else
    editor->mrzInputType = VexaMRZEditableType::cardno;
  // The current value is copied beforehand and filled in from the presentation's completion,
  // because the editor's field is reached through a weak reference that may be unset before its
  // view exists. An empty value leaves the field alone.
  presentOverFullScreen(*this, editor, [weak = std::weak_ptr<MRZEditableController>(editor), current] {
    auto shown = weak.lock();
    if (!shown || current.empty()) return;
    if (auto field = shown->txt_input.lock()) field->setText(current);
  });
}

void VEXAInputMRZInfoController::continueAction(UIButton&) { submitEnteredData(); }

void VEXAInputMRZInfoController::submitEnteredData() {
  const std::string number = rowValue(btn_cardno);
  // MrzObject gets the shortened number while the lookup below uses the whole one: "001234567890"
  // is stored as "234567890" and looked up with all twelve digits.
  MrzObject::shared()->setData(documentNumberOf(number), rowValue(btn_dob), rowValue(btn_doe));
  Navexv2::shared()->getIdentity(number,
                                 Completion<std::optional<bool>>("VEXAInputMRZInfoController.getIdentity",
                                                                 [weak = weakSelf(this)](std::optional<bool> exists) {
                                                                   // No value means no answer: step one stays unmarked
                                                                   // and the screen stays. A value of false is an
                                                                   // answer and carries on.
                                                                   if (!exists) return;
                                                                   VerifyStep::shared()->setStep1(true);
                                                                   // Screens may be changed on the main queue only. The
                                                                   // weak reference is locked there, so a screen closed
                                                                   // in the meantime is not unwound.
                                                                   DispatchQueue::main().async([weak, found = *exists] {
                                                                     if (auto screen = weak.lock())
                                                                       screen->continueAfterLookup(found);
                                                                   });
                                                                 }));
}

void VEXAInputMRZInfoController::continueAfterLookup(bool exists) {
  unwindThenPresent(selfController(), 3, chipRoadStepAfterLookup(exists));
}

void VEXAInputMRZInfoController::backAction(UIBarButtonItem&) { dismiss(/*animated=*/false); }
