#pragma once

#include "platform/foundation/Environment.h"
#include "platform/foundation/OSLog.h"

#include <gtest/gtest.h>

#include <string>

/// A fresh device with a vendor identifier, as the key store binds its entries to it.
inline std::shared_ptr<Environment> makeDevice() {
  Environment::Options options;
  options.device.identifierForVendor = "6F1D2C3B-4A59-4E1F-9C8D-7B6A5F4E3D2C";
  return Environment::make(options);
}

/// Fails when any log line of this run holds `secret`.
inline void expectNotLogged(const std::string& secret) {
  for (const auto& record : OSLog::records())
    EXPECT_EQ(record.message.find(secret), std::string::npos) << "logged: " << record.message;
}
