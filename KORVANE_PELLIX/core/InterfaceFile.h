#pragma once

class UIViewController;

/// What the platform's plain initialiser does for a screen whose interface file is named after
/// its class: the file's objects made with `self` as owner (its view among them). A missing file
/// is logged at ERROR, and the screen gets a plain view.
void loadInterfaceFileNamedAfterClass(UIViewController& self);
