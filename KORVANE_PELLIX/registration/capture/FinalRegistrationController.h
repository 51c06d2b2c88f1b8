#pragma once

#include "KORVANE_PELLIX/registration/entry/SignatureCell.h"
#include "KORVANE_PELLIX/ui/styled/FinalInputInfo.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UIImage;
class UINavigationBar;
class UINavigationItem;

/// The last screen of the photo road: the portrait, the owner's data in a mandatory and an
/// optional group prefilled from the document reading, the terms sentence and the signature pad.
/// A row opens `EdittingDataController`, which writes the new value into `data`; finish sends
/// everything with the photographs and the signature to "/registrations/finalize" and, once the
/// service accepted it, closes the whole road back to the start screen.
///
/// Made with no arguments from the interface file of its name; the portrait screen sets
/// `alreadyExistUser` and `username` before presenting it. `data` holds, from load on, the rows
/// (section 1: one per `MandatoryType`, section 2: one per `OptionalType`); an operation that
/// meets another shape does nothing. Main thread.
class FinalRegistrationController : public UIViewController,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public SignatureCellDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;

  std::weak_ptr<UITableView> tb_info;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<ContinueButton> btn_continue;

  std::vector<std::string> header;
  std::vector<std::vector<std::string>> titleLabel;
  std::vector<std::vector<std::string>> data;
  /// The proposed user name is taken: the alert shows 0.5 s after load. Never set back.
  bool alreadyExistUser = true;
  std::shared_ptr<UIImage> signatureImg;
  std::string username, fullname, dob, gender, numberCard, placeOfResidence, nationality, religion, ethnic,
      placeOfOrigin, address;
  std::optional<FinalInputInfo> inputObject;

  void setupTexts();
  void setupTableAndRows();
  /// The working values from the registration client's document reading; nothing without one.
  void fillFromDocumentReading();
  /// `showUsernameTakenAlertIfNeeded` 0.5 s from now, while the screen lives.
  void scheduleUsernameCheck();
  void showUsernameTakenAlertIfNeeded();
  void scrollToTop();

  /// Enables finish exactly when the six mandatory rows hold something (the birth date one that
  /// converts); keeps its state while there is no signature.
  void updateContinueButton();
  void buildInputInfo();
  void clearSignature();
  /// Nothing is sent, silently, without the front photograph, the back one (but for a passport)
  /// or the portrait.
  void submitRegistration();
  /// Acts only on `ok`: the finalize call answers (false, {}) first for a refusal with a body.
  void handleFinalizeReply(bool ok, const JSON& reply);

  void tapContinue(UIButton& sender);
  void back(UIBarButtonItem& sender);
  void clearSign(UIButton& sender);

  void didStart(WunDrawSignatureView& pad) override;
  void didFinish(WunDrawSignatureView& pad) override;

  long numberOfSections(UITableView& table) override;
  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForFooter(UITableView& table, long section) override;
  std::shared_ptr<UIView> viewForHeader(UITableView& table, long section) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

 private:
  /// Sections 1 and 2 as the rows expect them.
  bool hasRowShape() const;
  void openEditor(IndexPath indexPath);
};
