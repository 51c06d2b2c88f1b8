/*
 * Registers the PIN keypads and the biometric prompts so that their interface files can be
 * connected to C++ objects by name. Two shared screens, PinKeypadScreen and
 * AuthenticationPromptScreen, carry the outlets and common actions; the concrete screens name one
 * of them as parent, directly or through UnlockPromptScreen, and add at most one action of their
 * own. Each parent is registered ahead of the classes that name it. The strings have to match the
 * interface files letter for letter, odd spellings included.
 */
#include "KORVANE_PELLIX/applock/AuthenticationPromptScreen.h"
#include "KORVANE_PELLIX/applock/ConfirmChangePin.h"
#include "KORVANE_PELLIX/applock/CreateChangePin.h"
#include "KORVANE_PELLIX/applock/IdentityNonToken.h"
#include "KORVANE_PELLIX/applock/PinKeypadScreen.h"
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/TouchConfirm.h"
#include "KORVANE_PELLIX/applock/TouchSercurity.h"
#include "KORVANE_PELLIX/applock/UnlockPromptScreen.h"
#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/session/IdentityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/PasscodeSignButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIStackView.h"

// This has to run before one of these screens loads its interface file. A new outlet or action
// used by all keypads belongs on PinKeypadScreen, and one used by all prompts on
// AuthenticationPromptScreen, not on the individual screens.
void registerApplockClasses() {
  auto& r = UIClassRegistry::shared();
  // The keypad's interface file names the shared screen as its owner; every PIN keypad is one.
  r.registerClass<PinKeypadScreen, UIViewController>()
      .outlet("nav_item_title", &PinKeypadScreen::nav_item_title)
      .outlet("navigationBar", &PinKeypadScreen::navigationBar)
      .outlet("btn_back", &PinKeypadScreen::btn_back)
      .outlet("lbl_form", &PinKeypadScreen::lbl_form)
      .outlet("lbl_res", &PinKeypadScreen::lbl_res)
      .outlet("txt_1", &PinKeypadScreen::txt_1)
      .outlet("txt_2", &PinKeypadScreen::txt_2)
      .outlet("txt_3", &PinKeypadScreen::txt_3)
      .outlet("txt_4", &PinKeypadScreen::txt_4)
      .outlet("txt_5", &PinKeypadScreen::txt_5)
      .outlet("txt_6", &PinKeypadScreen::txt_6)
      .outlet("btn_0", &PinKeypadScreen::btn_0)
      .outlet("btn_1", &PinKeypadScreen::btn_1)
      .outlet("btn_2", &PinKeypadScreen::btn_2)
      .outlet("btn_3", &PinKeypadScreen::btn_3)
      .outlet("btn_4", &PinKeypadScreen::btn_4)
      .outlet("btn_5", &PinKeypadScreen::btn_5)
      .outlet("btn_6", &PinKeypadScreen::btn_6)
      .outlet("btn_7", &PinKeypadScreen::btn_7)
      .outlet("btn_8", &PinKeypadScreen::btn_8)
      .outlet("btn_9", &PinKeypadScreen::btn_9)
      .outlet("btn_enter", &PinKeypadScreen::btn_enter)
      .outlet("btn_del", &PinKeypadScreen::btn_del)
      .outlet("stackAll", &PinKeypadScreen::stackAll)
      .outlet("stacknumber", &PinKeypadScreen::stacknumber)
      .outlet("stack1", &PinKeypadScreen::stack1)
      .outlet("stack2", &PinKeypadScreen::stack2)
      .outlet("stack3", &PinKeypadScreen::stack3)
      .outlet("stack4", &PinKeypadScreen::stack4)
      .outlet("viewArea", &PinKeypadScreen::viewArea)
      .outlet("viewSafeArea", &PinKeypadScreen::viewSafeArea)
      .action("handleRegisterWithSender:", &PinKeypadScreen::handleRegisterWithSender)
      .action("click_delete:", &PinKeypadScreen::click_delete)
      .action("clicked_back:", &PinKeypadScreen::clicked_back);
  // "back_clicked:" is an additional action here, distinct from the "clicked_back:" that the
  // keypad base registers; each name leads to its own method.
  r.registerClass<SecurityNoneAPI, PinKeypadScreen>().action("back_clicked:", &SecurityNoneAPI::back_clicked);
  // No entries of its own: this screen differs from the base in its C++ code, not in what the
  // interface file can connect. It is still registered so that the class can be found by name with
  // the keypad as its parent.
  r.registerClass<CreateChangePin, PinKeypadScreen>();
  r.registerClass<ConfirmChangePin, PinKeypadScreen>();
  // The biometric and face sign-offs share one interface file, owned by their common base.
  r.registerClass<AuthenticationPromptScreen, UIViewController>()
      .outlet("touch_text", &AuthenticationPromptScreen::touch_text)
      .outlet("navItem", &AuthenticationPromptScreen::navItem)
      .outlet("navigationBar", &AuthenticationPromptScreen::navigationBar)
      .outlet("btn_back", &AuthenticationPromptScreen::btn_back)
      .outlet("btn_retry", &AuthenticationPromptScreen::btn_retry)
      .outlet("imgIdentity", &AuthenticationPromptScreen::imgIdentity)
      .outlet("viewMain", &AuthenticationPromptScreen::viewMain)
      .action("back_clicked:", &AuthenticationPromptScreen::back_clicked)
      .action("retry_clicked:", &AuthenticationPromptScreen::retry_clicked);
  // "touchID_click:" comes on top of the base's "back_clicked:" and "retry_clicked:", and belongs
  // to this class alone.
  r.registerClass<TouchConfirm, AuthenticationPromptScreen>().action("touchID_click:", &TouchConfirm::touchID_click);
  // "tapRetry:" is registered here and again for IdentityToken. The two classes have different
  // parents below AuthenticationPromptScreen and separate methods, so one entry cannot serve both.
  r.registerClass<IdentityNonToken, AuthenticationPromptScreen>().action("tapRetry:", &IdentityNonToken::tapRetry);
  // A keypad like those above, although it stands among the prompts; its outlets and actions come
  // from PinKeypadScreen.
  r.registerClass<PinSercurity, PinKeypadScreen>();
  // A middle layer without entries of its own. It has to be known to the registry because the two
  // classes after it name it as their parent, and through it they reach the outlets of
  // AuthenticationPromptScreen.
  r.registerClass<UnlockPromptScreen, AuthenticationPromptScreen>();
  // "retryClicked:" and the base's "retry_clicked:" differ only in spelling but are two separate
  // actions, so neither string can replace the other in an interface file.
  r.registerClass<TouchSercurity, UnlockPromptScreen>().action("retryClicked:", &TouchSercurity::retryClicked);
  // The class is declared under session, not applock, but is registered here next to the other
  // unlock prompt because both share the same parent.
  r.registerClass<IdentityToken, UnlockPromptScreen>().action("tapRetry:", &IdentityToken::tapRetry);
}
