#pragma once

#include <filesystem>

/// Sets up this process's fonts once: fontconfig's configuration and the bundle's fonts. Text
/// measuring calls it before Pango reads fontconfig; any use of `UIFont` does it too.
void prepareProcessFonts();
/// The same with the bundle's font folder given, for a thread that must not reach the Environment.
void prepareProcessFonts(const std::filesystem::path& bundledFonts);
