/*
 * Checks that the process-wide session record starts out empty and that its access token can be
 * read on one thread while another replaces it.
 */
#include "KORVANE_PELLIX/session/SecurityToken.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

TEST(SecurityTokenTest, AFreshProcessHasNoSessionAndAReaderElsewhereSeesWholeTokensOnly) {
  auto environment = Environment::make();
  auto session = SecurityToken::shared();
  EXPECT_TRUE(session->accessToken.empty());
  EXPECT_TRUE(session->transactionID.empty());
  EXPECT_FALSE(session->isShowingTransaction);
  EXPECT_FALSE(session->isSecurityWillShow);
  EXPECT_FALSE(session->isProcessingBiometrics);
  EXPECT_EQ(SecurityToken::shared(), session) << "one record per process";

  // A client resumed after a renewal reads the token off the main thread while main writes it.
  const std::string shortToken(24, 'a'), longToken(4096, 'b');
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    // The token is empty until the first write, so an empty read is not counted as torn.
    while (!stop) {
      const std::string token = session->accessToken;
      if (!token.empty() && token != shortToken && token != longToken) ++torn;
    }
  });
  // Even rounds write 4096 characters and odd ones 24, so a mix of old length and new content
  // would equal neither.
  for (int i = 0; i < 20000; ++i) session->accessToken = i % 2 ? shortToken : longToken;
  stop = true;
  // The reader uses this function's locals by reference and must end before they do.
  reader.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
