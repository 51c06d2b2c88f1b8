#pragma once

class UINavigationBar;

/// The title look of the application's navigation bars: exactly the foreground colour
/// `mainBackgroundColor`, "Roboto-Medium" 16 (the system font of that size, weight medium, when
/// missing) and no underline. Main thread.
void applyTitleStyle(UINavigationBar& self);
