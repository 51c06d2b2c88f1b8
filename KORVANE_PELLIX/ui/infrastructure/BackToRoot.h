#pragma once

class UINavigationItem;
class UIResponder;

/// The registration screens' way out, the action of their "cancel" button: it will ask the owner
/// to confirm and then leave the registration flow.
// FIXME: the confirmation and the return to the start come with the capture screens; until then a
// tap is logged and nothing more happens.
void backToRootActionWithSender(UINavigationItem& self, UIResponder* sender);
