#pragma once

/// Sets up this process's fonts once: fontconfig's configuration and the bundle's fonts. Text
/// measuring calls it before Pango reads fontconfig; any use of `UIFont` does it too.
void prepareProcessFonts();
