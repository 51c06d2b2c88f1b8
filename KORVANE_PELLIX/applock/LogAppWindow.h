#pragma once

/// Called first when a screen has loaded its view: on system version 14 or later, the
/// application's key window (class and frame) goes to the system log at the info level. Nothing
/// without a key window. Main thread.
void logAppWindow();
