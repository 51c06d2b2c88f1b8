#pragma once

// Small DER writers for hand-built fixtures, and the subsystem's test fixture.

#include "platform/foundation/Environment.h"
#include "tests/KORVANE_PELLIX/asn1/DER.h"

#include <gtest/gtest.h>

#include <memory>

/// Every test of the subsystem runs in its own environment.
class ASN1Test : public ::testing::Test {
 protected:
  std::shared_ptr<Environment> environment_ = Environment::make();
};
