/*
 * Keeps one configuration record in a slot of the current Environment. The first shared() fills
 * the slot, and a failed load is stored there as a null record, so later calls neither read nor
 * log again.
 */
#include "KORVANE_PELLIX/core/AWSV4Info.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RsspAPI.h"
#include "platform/foundation/Environment.h"

namespace {

// Wrapping the pointer lets the slot exist while its record is null, which sets a failed load
// apart from one not yet tried.
struct SharedAWSV4Info {
  std::shared_ptr<const AWSV4Info> info;
};

}  // namespace

std::shared_ptr<const AWSV4Info> AWSV4Info::shared() {
  bool made = false;
  auto slot = Environment::current().shared<SharedAWSV4Info>([&] {
    made = true;
    auto loaded = RsspAPI::loadAWSV4Info();
    return std::make_shared<SharedAWSV4Info>(
        SharedAWSV4Info{loaded ? std::make_shared<const AWSV4Info>(std::move(*loaded)) : nullptr});
  });
  // Logged outside the registry's lock: the logger itself looks for the record.
  if (made && !slot->info) log("Invalid Awsv4", static_cast<int>(LogLevel::error), false, logFileName);
  return slot->info;
}

std::shared_ptr<const AWSV4Info> AWSV4Info::sharedIfLoaded() {
  auto slot = Environment::current().sharedIfMade<SharedAWSV4Info>();
  return slot ? slot->info : nullptr;
}
