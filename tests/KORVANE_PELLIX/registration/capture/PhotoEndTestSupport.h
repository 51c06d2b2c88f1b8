/*
 * Gives tests of the form that ends the photo road a short way to reach and work it: sample card
 * data, a drawn photograph, helpers that go through the form's table, and a fixture. The free
 * helpers build on each other, from a row's cell to its shown text or its editor, and take the
 * driver as a parameter, so fixtures of another family can use them too. In the fixture,
 * verifyRegistration and captured fill the shared RegistrationHelper as the earlier screens would,
 * then openForm presents the form over the start screen that SetUp shows. Signing and finishing
 * follow on the open form.
 */
#pragma once

#include "KORVANE_PELLIX/registration/capture/FinalRegistrationController.h"
#include "KORVANE_PELLIX/registration/entry/EdittingDataController.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/registration/service/RegistrationVerify.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextView.h"
#include "tests/KORVANE_PELLIX/registration/RegistrationTestSupport.h"

#include <memory>
#include <string>

inline constexpr char kPhotoMsisdn[] = "84912345678";
inline constexpr char kPhotoEmail[] = "an@example.com";

/// What the document photographs of the citizen card read.
inline DocumentData cardReading() {
  DocumentData document;
  document.full_name = "Nguyễn Văn An";
  document.birth_date = "01/02/1990";
  document.gender = "M";
  document.document_type = "CITIZEN_CARD";
  document.document_number = "079090001234";
  // The house number and the words Phường, Quận and Thành phố are there on purpose: they are the
  // parts that address matching strips before it looks for names in the catalogue.
  document.place_of_residence = "12 Phan Đình Phùng, Phường Phúc Xá, Quận Ba Đình, Thành phố Hà Nội";
  document.place_of_origin = "Hà Nội";
  document.ethnicity = "Kinh";
  document.religion = "Không";
  return document;
}

/// A small photograph as the camera gives one.
inline std::shared_ptr<UIImage> photograph() {
  UIGraphicsImageRendererFormat format;
  // A scale of 1 keeps the picture at 40 by 30 pixels, whatever the scale of the screen.
  format.scale = 1;
  format.opaque = true;
  return UIGraphicsImageRenderer(CGSize{40, 30}, format).image([](CGContext& context) {
    setFillColor(UIColor(0.2, 0.4, 0.7, 1));
    // Only the left half is painted, so the picture is not one flat colour.
    context.fill(CGRect{0, 0, 20, 30});
  });
}

/// The form's row, scrolled into sight.
inline std::shared_ptr<LabelDualCell2> formRowCell(UITestDriver& driver, FinalRegistrationController& form,
                                                   long section, long row) {
  auto table = form.tb_info.lock();
  if (!table) return nullptr;
  // A table gives cells only for rows in sight, so the scroll is not animated and a layout pass
  // follows before the cell is asked for. IndexPath::make takes the row first, the reverse of this
  // helper's parameters.
  table->scrollToRow(IndexPath::make(row, section), UITableViewScrollPosition::middle, false);
  driver.layout();
  return std::dynamic_pointer_cast<LabelDualCell2>(table->cellForRow(IndexPath::make(row, section)));
}
/// The value a row shows.
inline std::string formRowShown(UITestDriver& driver, FinalRegistrationController& form, long section, long row) {
  auto cell = formRowCell(driver, form, section, row);
  auto right = cell ? cell->rightLabel.lock() : nullptr;
  // The marker keeps a missing row apart from a row that shows an empty text, which is a valid
  // value for a passport's residence.
  return right ? right->text() : "<no row>";
}
/// Taps a row as a person does; the editor it opens, if any.
inline std::shared_ptr<EdittingDataController> openFormRow(UITestDriver& driver, FinalRegistrationController& form,
                                                           long section, long row) {
  auto cell = formRowCell(driver, form, section, row);
  if (!cell || !driver.tap(cell)) return nullptr;
  driver.runUntilIdle();
  // The cast gives null when the tap opened no editor and another controller is still on top.
  return std::dynamic_pointer_cast<EdittingDataController>(driver.topViewController());
}
/// A stroke across the signature pad.
inline bool signForm(UITestDriver& driver, FinalRegistrationController& form) {
  auto table = form.tb_info.lock();
  if (!table) return false;
  // The signature pad sits in section 4, row 0, and is brought fully up before its position is
  // measured.
  table->scrollToRow(IndexPath::make(0, 4), UITableViewScrollPosition::bottom, false);
  driver.layout();
  auto cell = std::dynamic_pointer_cast<SignatureCell>(table->cellForRow(IndexPath::make(0, 4)));
  auto pad = cell ? cell->signaturePad.lock() : nullptr;
  if (!pad) return false;
  // Converting to a null view gives window coordinates, the ones the touches below are given in.
  const CGRect area = pad->convertRectTo(pad->bounds(), nullptr);
  const CGFloat y = area.origin.y + area.size.height / 2;
  driver.touchDown({area.origin.x + 20, y});
  for (int step = 1; step <= 5; ++step) {
    driver.advance(1.0 / 60);
    // Five moves of 30 points zigzag 15 points around the middle line: step 1 is at x + 50 and 15
    // below, step 2 at x + 80 and 15 above, step 5 at x + 170. The pad must be wider than that for
    // the stroke to stay on it.
    driver.touchMove({area.origin.x + 20 + step * 30, y + (step % 2 ? 15 : -15)});
  }
  driver.touchUp({area.origin.x + 170, y});
  return true;
}
/// The user name typed anew into the editor's field, then saved.
inline void retypeAndSave(UITestDriver& driver, EdittingDataController& editor, const std::string& name) {
  auto field = editor.txtInput.lock();
  driver.tap(field);
  // One backspace for each byte of the old text, which for an ASCII user name is one for each
  // character.
  driver.backspace(static_cast<int>(field->text().size()));
  driver.type(name);
  driver.tap(editor.btn_continue.lock());
}

/// From the start screen, the photo road's end: the form over it, with what the capture screens
/// hand on (the client's reading, photographs and verified registration) put in place directly.
class PhotoEndTest : public RegistrationTest {
 protected:
  void SetUp() override {
    start = UIViewController::make<NewMainController>();
    harness.show(start);
  }

  /// A registration whose code the stand-in accepted, as the code screen leaves it.
  void verifyRegistration() {
    // Both service calls answer through a collector that settle waits for. A failed assertion ends
    // only this method, not the test that called it.
    auto started = makeAnswers<int64_t, JSON, std::optional<int>, std::optional<NSError>>();
    helper->registrationInitialize(kPhotoMsisdn, kPhotoEmail, started->callback(started));
    ASSERT_TRUE(settle(started));
    ASSERT_EQ(started->count(), 1u);
    const std::string id = std::get<1>(started->at(0)).value("responseID", "");
    auto outbox = harness.service().outbox(kPhotoMsisdn);
    // Taking the last message of an empty outbox would be undefined, so this has to stop the
    // method first.
    ASSERT_FALSE(outbox.empty());
    auto verified = makeAnswers<int64_t, JSON>();
    helper->registrationVerify(id, outbox.back().code, verified->completion(verified));
    ASSERT_TRUE(settle(verified));
    ASSERT_EQ(verified->count(), 1u);
    // The form needs the identifier from the verification's answer, not the one that the
    // initialization returned above.
    helper->setRequestVerifiID(RegistrationVerify(std::get<1>(verified->at(0))).responseID);
  }

  /// The capture screens' hand-over: the photographs (no back one for a passport) and the reading.
  void captured(RsspDocumentType type, std::optional<DocumentData> reading) {
    helper->setRsspDocumentType(type);
    helper->setFrontImage(photograph());
    helper->setBackImage(type == RsspDocumentType::passport ? nullptr : photograph());
    helper->setPortraitImage(photograph());
    // Without a reading the helper holds no OCR information at all, rather than an empty document.
    helper->setOcrInfo(reading ? std::optional<OcrInfo>(OcrInfo{*reading}) : std::nullopt);
    helper->setNavigationTitle("CCCD");
  }

  /// The form as the portrait screen presents it.
  std::shared_ptr<FinalRegistrationController> openForm(bool taken = false,
                                                        const std::string& username = "nguyenvanan") {
    auto form = UIViewController::make<FinalRegistrationController>();
    // Both values are set before the form is presented, so they are in place when it comes up.
    form->alreadyExistUser = taken;
    form->username = username;
    presentOverFullScreen(*start, form);
    return waitFor<FinalRegistrationController>();
  }

  std::shared_ptr<LabelDualCell2> rowCell(FinalRegistrationController& form, long section, long row) {
    return formRowCell(driver(), form, section, row);
  }
  std::string shown(FinalRegistrationController& form, long section, long row) {
    return formRowShown(driver(), form, section, row);
  }
  std::shared_ptr<EdittingDataController> openRow(FinalRegistrationController& form, long section, long row) {
    return openFormRow(driver(), form, section, row);
  }
  bool sign(FinalRegistrationController& form) { return signForm(driver(), form); }
  bool finishEnabled(FinalRegistrationController& form) {
    auto button = form.btn_continue.lock();
    return button && button->isEnabled();
  }
  bool tapFinish(FinalRegistrationController& form) {
    auto button = form.btn_continue.lock();
    // A disabled button is reported as false without being tapped.
    return button && button->isEnabled() && driver().tap(button);
  }

  // This is the same shared object the screens use, so what a test stores here is what the form
  // reads.
  std::shared_ptr<RegistrationHelper> helper = RegistrationHelper::shared();
  std::shared_ptr<NewMainController> start;
};
