#pragma once

/// The codes the identity service sends to a phone number or an address reach the person as
/// their phone would show them: a console line and a banner over the top of the window for five
/// seconds. Main thread; for the program's lifetime.
void showIdentityCodeMessages();
