#pragma once

#include <string>

class UIViewController;

/// The interface file `name` made with `self` as owner (its view among them). A missing file is
/// logged at ERROR, and the screen gets a plain view.
void loadInterfaceFile(UIViewController& self, const std::string& name);

/// What the platform's plain initialiser does for a screen whose interface file is named after
/// its class.
void loadInterfaceFileNamedAfterClass(UIViewController& self);
