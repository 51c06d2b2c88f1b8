#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UIViewController.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ContinueButton;
class CustomUIView;
class UIBarButtonItem;
class UIButton;
class UILabel;
class UINavigationBar;
class UINavigationItem;
class UIStackView;
class button_checked;

/// The change of one credential's multisign count. The level rows show the credential's SCAL
/// level and cannot be changed, so the request carries the current level with the chosen count;
/// a count the service writes that is none of the standard ones gets a row of its own, which
/// stays once shown. After a sign-off the change request goes out, its challenge is signed with
/// the device key and answered 1 second later with the device's one-time code; success shows the
/// outcome, whose close reloads the detail screen below. Choices are read back from the rows'
/// check images. Made with its plain initialiser; the presenter sets the inputs. Main thread.
class ChangeSCAL : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The inputs the credential detail screen sets.
  std::optional<int64_t> credentialID;
  std::optional<int64_t> scal_default;
  /// The count as the service writes it: "1" ... "10000", "0" for unlimited, or another count.
  std::string multiSign_default;
  std::string typeCert;

  /// The exchange: the request's "responseID", the signature over its challenge and the code.
  std::optional<std::string> response_result;
  std::string authSign;
  std::string otp_string;

  const std::array<int64_t, 2> arrayScal{1, 2};
  const std::array<std::string, 6> arrayMutilSign{"0", "1", "10", "100", "1000", "10000"};

  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UIStackView> stackMain;
  std::weak_ptr<UILabel> label_SCA;
  std::weak_ptr<UILabel> label_multisign;
  std::weak_ptr<button_checked> btn_scal_1;
  std::weak_ptr<button_checked> btn_scal_2;
  std::weak_ptr<button_checked> btn_sign_1;
  std::weak_ptr<button_checked> btn_sign_10;
  std::weak_ptr<button_checked> btn_sign_100;
  std::weak_ptr<button_checked> btn_sign_1000;
  std::weak_ptr<button_checked> btn_sign_10000;
  std::weak_ptr<button_checked> btn_checked_unlimited;
  std::weak_ptr<button_checked> btn_sign_5;
  std::weak_ptr<ContinueButton> btn_confirm;
  std::weak_ptr<ContinueButton> btn_touchID;
  std::weak_ptr<ContinueButton> btn_pincode;
  std::weak_ptr<ContinueButton> btn_identity;

  void loadView() override;
  void viewDidLoad() override;
  /// The level rows are disabled at every pass: they never react to touches.
  void viewWillLayoutSubviews() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  /// A one-point separator at every position of `stackMain` (spacing 0), then none directly
  /// before or after the two title bands. Nothing without the stack. Main thread.
  void setupStackSeparators();

  /// The tapped count row becomes the chosen one; the extra row, once shown, stays.
  void isTouchUpInsideSender(UIButton& sender);
  void clicked_confirm(UIButton& sender);
  void clicked_touchID(UIButton& sender);
  void clicked_pincode(UIButton& sender);
  void tapIdentity(UIButton& sender);
  void back_clicked(UIBarButtonItem& sender);

  /// The chosen level and count as the rows show them; none while no row of the kind is chosen.
  std::optional<std::string> chosenLevel() const;
  std::optional<std::string> chosenCount() const;

  /// Sends the change request with the chosen values, queued on the main queue. Nothing without
  /// `credentialID`; nothing but an ERROR line without a known current level (1 or 2), which the
  /// rows cannot change, or without a chosen count: a level the owner never chose is never sent.
  /// What the sign-offs, the face check and the login and lock screens run.
  void changeScalRequest();
  /// Sends the change response with the values the exchange holds. Also what the lock and login
  /// screens resume for "change_scal_response".
  void changeScalResponse();
  /// The response gate's retry.
  void retryChangeScalResponse() { changeScalResponse(); }
  void handleChangeRequestReply(const Data& reply);
  void handleChangeResponseReply(const Data& reply);
  /// Signs the reply's "authData" and takes the device's code (each keeping its value before
  /// when none comes), then sends the response 1 second later; nothing without "authData".
  void answerChangeChallenge(const JSON& reply);

 private:
  std::vector<std::shared_ptr<button_checked>> countRows() const;
  void choose(const std::shared_ptr<button_checked>& row);
  void sendChangeRequest();
  void presentOutcome();
  Completion<std::optional<Data>> requestCompletion();
  Completion<std::optional<Data>> responseCompletion();
};

/// Takes the arranged separators (tag 999) out of `self`, then has `screen` lay its separators
/// out again (`ChangeSCAL::setupStackSeparators`).
void removeSeparators(UIStackView& self, ChangeSCAL& screen);
