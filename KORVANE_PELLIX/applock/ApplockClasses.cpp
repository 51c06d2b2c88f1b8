#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/PasscodeSignButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIStackView.h"

void registerApplockClasses() {
  auto& r = UIClassRegistry::shared();
  r.registerClass<PinSercurity, UIViewController>()
      .outlet("nav_item_title", &PinSercurity::nav_item_title)
      .outlet("btn_1", &PinSercurity::btn_1)
      .outlet("btn_2", &PinSercurity::btn_2)
      .outlet("btn_3", &PinSercurity::btn_3)
      .outlet("btn_4", &PinSercurity::btn_4)
      .outlet("btn_5", &PinSercurity::btn_5)
      .outlet("btn_6", &PinSercurity::btn_6)
      .outlet("btn_7", &PinSercurity::btn_7)
      .outlet("btn_8", &PinSercurity::btn_8)
      .outlet("btn_9", &PinSercurity::btn_9)
      .outlet("btn_enter", &PinSercurity::btn_enter)
      .outlet("btn_0", &PinSercurity::btn_0)
      .outlet("btn_del", &PinSercurity::btn_del)
      .outlet("lbl_res", &PinSercurity::lbl_res)
      .outlet("navigationBar", &PinSercurity::navigationBar)
      .outlet("stackAll", &PinSercurity::stackAll)
      .outlet("lbl_form", &PinSercurity::lbl_form)
      .outlet("viewArea", &PinSercurity::viewArea)
      .outlet("stacknumber", &PinSercurity::stacknumber)
      .outlet("txt_1", &PinSercurity::txt_1)
      .outlet("txt_2", &PinSercurity::txt_2)
      .outlet("txt_3", &PinSercurity::txt_3)
      .outlet("txt_4", &PinSercurity::txt_4)
      .outlet("txt_5", &PinSercurity::txt_5)
      .outlet("txt_6", &PinSercurity::txt_6)
      .outlet("stack1", &PinSercurity::stack1)
      .outlet("stack2", &PinSercurity::stack2)
      .outlet("stack3", &PinSercurity::stack3)
      .outlet("stack4", &PinSercurity::stack4)
      .action("handleRegisterWithSender:", &PinSercurity::handleRegister)
      .action("click_delete:", &PinSercurity::click_delete);
}
