#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "platform/vendor/messaging/PushChannel.h"

#include <filesystem>
#include <memory>
#include <optional>

/// The device token the push service gives the installation in `folder`: 32 random bytes made
/// at its first start and kept there, so that two phones on one stand-in each get their own
/// pushes. Nothing when the folder's token cannot be read or kept (or there is no folder).
std::optional<Data> pushTokenOf(const std::filesystem::path& folder);

/// The demo's push channel of the installation in `folder`: it asks for the pushes after the
/// last one handled in an earlier run, and keeps the id of each push it hands on or skips, so
/// that a restart does not bring back requests settled meanwhile. A kept id that cannot be read
/// counts as none. Main thread.
std::shared_ptr<PushChannel> openKeptPushChannel(URL endpoint, const std::filesystem::path& folder,
                                                 PushChannel::Handler handler, TimeInterval interval = 1.0);
