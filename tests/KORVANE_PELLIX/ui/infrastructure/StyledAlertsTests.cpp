/*
 * Tests the application's styled dialogs: their fixed light look, the handlers behind their
 * buttons, the delete-owner flow and an overlay tied to an alert. The tests show a host screen,
 * present a dialog on it, wait for the presentation animation and tap buttons by their localized
 * titles. Results come back through handlers, through the controller that ends up on top, or
 * through the state of the overlay. The delete flow works through a shared handle that also owns
 * the dialog's two actions.
 */
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"

#include "KORVANE_PELLIX/account/AuthorizeForBioLoginVC.h"
#include "KORVANE_PELLIX/account/DeleteHandle.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UITextField.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// Lets a presented alert finish appearing.
std::shared_ptr<UIAlertController> alertShown(AppHarness& harness) {
  // The clock has to pass the presentation time before the alert can be used. When none was
  // presented the result is null, which callers assert on.
  harness.advance(UIPresentationAnimationDuration);
  return harness.driver().topAlert();
}

TEST(StyledAlertsTest, DialogsKeepTheLightStyleAndTheApplicationsTextsInDarkMode) {
  AppHarness harness(offlineHarness());
  // Set before the dialog is created, so the light style checked below can only come from the
  // dialog itself and not from its surroundings.
  UIWindow::setEnvironmentStyle(UIUserInterfaceStyle::dark);
  auto host = showHost(harness);
  // Both handlers are empty, since this test looks at the appearance and taps nothing.
  showConfirmAlert(*host, "Delete?", "It cannot be undone", {}, {});
  auto alert = alertShown(harness);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->overrideUserInterfaceStyle(), UIUserInterfaceStyle::light);
  // The override is only the request. The trait collection shows that the view really resolves to
  // light.
  EXPECT_EQ(alert->view()->traitCollection().userInterfaceStyle, UIUserInterfaceStyle::light);
  EXPECT_EQ(alert->title(), "Delete?");
  // The dialog carries its title both as plain text and as styled text, and the fonts can be read
  // only from the styled one.
  ASSERT_TRUE(alert->attributedTitle());
  // The cast throws when the attribute is missing or has another type, which fails the test
  // instead of comparing a default font.
  auto titleFont = std::any_cast<UIFont>(alert->attributedTitle()->attribute(NSAttributedStringKeys::font, 0));
  EXPECT_EQ(titleFont.fontName(), "Roboto-Medium");
  EXPECT_EQ(titleFont.pointSize(), 16);
  auto messageFont = std::any_cast<UIFont>(alert->attributedMessage()->attribute(NSAttributedStringKeys::font, 0));
  EXPECT_EQ(messageFont.fontName(), "Roboto-Regular");
  EXPECT_EQ(messageFont.pointSize(), 14);
  EXPECT_EQ(std::any_cast<UIColor>(alert->attributedMessage()->attribute(NSAttributedStringKeys::foregroundColor, 0)),
            enableTextColor());
}

TEST(StyledAlertsTest, EachButtonRunsItsOwnHandlerOnceAfterTheDialogCloses) {
  for (const std::string button : {"text.alert.controller.ok", "text.alert.controller.cancel"}) {
    SCOPED_TRACE(button);
    AppHarness harness(offlineHarness());
    auto host = showHost(harness);
    // Held by shared pointer because the handlers are stored in the dialog and may run after this
    // statement. Each handler's copy points to the same list.
    auto ran = std::make_shared<std::vector<std::string>>();
    showConfirmAlert(
        *host, "Title", "Message", [ran] { ran->push_back("ok"); }, [ran] { ran->push_back("cancel"); });
    ASSERT_TRUE(alertShown(harness));
    ASSERT_TRUE(harness.driver().tapAlertAction(localizedText(button)));
    harness.advance(1);
    EXPECT_FALSE(harness.driver().topAlert());
    // Comparing the whole list, not just looking for an entry, also catches a handler that runs
    // twice or the other button's handler running too.
    EXPECT_EQ(*ran, std::vector<std::string>{button == "text.alert.controller.ok" ? "ok" : "cancel"});
  }
}

TEST(StyledAlertsTest, AMessageDialogsHandlerGetsTheTappedAction) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto tapped = std::make_shared<std::vector<std::string>>();
  showMessageAlert(*host, "", "Saved", [tapped](UIAlertAction& action) { tapped->push_back(action.title().value()); });
  ASSERT_TRUE(alertShown(harness));
  ASSERT_TRUE(harness.driver().tapAlertAction(localizedText("text.register.prompt.sendcapture.ok")));
  // The handler has run by the time the tap returns, and it received the action itself, whose
  // title matches the tapped button.
  EXPECT_EQ(*tapped, std::vector<std::string>{localizedText("text.register.prompt.sendcapture.ok")});
}

TEST(StyledAlertsTest, AcceptingTheDeleteOwnerDialogOpensThePasswordScreenInItsDeletionMode) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto handle = DeleteHandle::shared();
  handle->showDeleteOwnerAlert(host);
  auto alert = alertShown(harness);
  ASSERT_TRUE(alert);
  // The plain title is empty here because the text is set through the attributed title, checked
  // next.
  EXPECT_EQ(alert->title(), "");
  EXPECT_EQ(alert->attributedTitle()->string(), localizedText("text.activated.setting.dialog.delete.owner.title"));
  // The handle's own action objects are in the dialog, accepting one first. That is what lets the
  // handle enable or disable the button while the dialog is open.
  EXPECT_EQ(alert->actions(), (std::vector{handle->saveAction, handle->cancelAction}));

  // An empty text disables the accepting action, any text enables it again.
  auto field = UIView::make<UITextField>();
  // The field is never placed in the dialog. It is passed straight to the handle, whose decision
  // depends only on the field's text.
  handle->updateSaveAction(*field);
  // A disabled action refuses the tap, so the dialog stays open for the second attempt below.
  EXPECT_FALSE(harness.driver().tapAlertAction(localizedText("text.register.prompt.sendcapture.ok")));
  field->setText("secret");
  handle->updateSaveAction(*field);
  ASSERT_TRUE(harness.driver().tapAlertAction(localizedText("text.register.prompt.sendcapture.ok")));
  harness.driver().runUntilIdle();
  auto password = std::dynamic_pointer_cast<AuthorizeForBioLoginVC>(harness.driver().topViewController());
  ASSERT_TRUE(password) << harness.driver().dumpControllers();
  // This flag puts the password screen into deletion mode. Without it the same screen would be
  // opened for its other use.
  EXPECT_TRUE(password->isDeleteAccount);
  EXPECT_EQ(password->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);

  // Cancelling only closes the dialog.
  auto other = showHost(harness);
  // The shared handle is used a second time, so this also checks that a finished dialog leaves it
  // ready for the next one.
  handle->showDeleteOwnerAlert(other);
  ASSERT_TRUE(alertShown(harness));
  ASSERT_TRUE(harness.driver().tapAlertAction(localizedText("button.title.cancel")));
  harness.advance(1);
  EXPECT_EQ(harness.driver().topViewController(), other);
}

TEST(StyledAlertsTest, AnOverlayLeftForAnAlertIsHiddenAndForgottenWhenTheAlertGoes) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto overlay = UIView::make(CGRect{0, 0, 390, 844});
  host->view()->addSubview(overlay);
  // The overlay is registered before the alert is shown, because the alert has to find it there
  // when it goes away.
  setAlertOverlayView(overlay);
  showMessageAlert(*host, "", "Saved", {});
  ASSERT_TRUE(alertShown(harness));
  EXPECT_FALSE(overlay->isHidden()) << "while the alert shows";
  ASSERT_TRUE(harness.driver().tapAlertAction(localizedText("text.register.prompt.sendcapture.ok")));
  EXPECT_TRUE(overlay->isHidden());
  // Forgetting the view matters as much as hiding it: a later alert must not act on an overlay
  // left by an earlier one.
  EXPECT_FALSE(alertOverlayView());
}

}  // namespace
