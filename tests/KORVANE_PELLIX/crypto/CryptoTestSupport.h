#pragma once

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

#include <string>

/// A fresh device with a vendor identifier, as the key store binds its entries to it.
inline std::shared_ptr<Environment> makeDevice() {
  Environment::Options options;
  options.device.identifierForVendor = "6F1D2C3B-4A59-4E1F-9C8D-7B6A5F4E3D2C";
  return Environment::make(options);
}

/// Fails when the log file of this run holds `secret`.
inline void expectNotLogged(const std::string& secret) {
  EXPECT_EQ(logFileContents().find(secret), std::string::npos) << "logged: " << secret;
}

/// How many lines of the log file contain `text`.
inline size_t logLinesWith(const std::string& text) {
  const std::string contents = logFileContents();
  size_t count = 0;
  for (size_t at = contents.find(text); at != std::string::npos; at = contents.find(text, at + 1)) ++count;
  return count;
}
