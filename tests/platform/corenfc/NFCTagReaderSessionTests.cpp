#include "platform/corenfc/NFCTagReaderSession.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

#include <gtest/gtest.h>

namespace {

struct Log : NFCTagReaderSessionDelegate {
  std::vector<std::string> lines;
  void tagReaderSessionDidBecomeActive(NFCTagReaderSession& s) override {
    EXPECT_TRUE(Thread::isMainThread());
    lines.push_back("active " + s.description());
  }
  void tagReaderSessionDidInvalidateWithError(NFCTagReaderSession&, const NSError& error) override {
    lines.push_back("invalidated " + std::to_string(error.code));
  }
  // Takes the first tag alone; front() needs a non-empty vector, so a detection has to bring at
  // least one tag.
  void tagReaderSessionDidDetect(NFCTagReaderSession&, const std::vector<NFCTag>& tags) override {
    lines.push_back("detect " + tags.front().description());
  }
};

TEST(NFCTagReaderSessionTest, SessionEventsArriveInOrderAndEndOnce) {
  auto env = Environment::make();
  EXPECT_TRUE(NFCTagReaderSession::readingAvailable());
  auto log = std::make_shared<Log>();
  auto session = NFCTagReaderSession::make(int(NFCTagReaderSession::PollingOption::iso14443), log);
  session->setAlertMessage("Hold the card");
  session->begin();
  NFCStandIn::shared()->presentTag({NFCTag::Kind::iso7816, "04a1"});
  // This ends the session, so the user's cancel that follows must not add a second "invalidated"
  // line.
  session->invalidate();
  NFCStandIn::shared()->cancelByUser();
  NFCStandIn::shared()->presentTag({NFCTag::Kind::iso7816, "04a2"});  // after the end: nothing
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(log->lines, (std::vector<std::string>{"active <NFCTagReaderSession 1>",
                                                  "detect <NFCISO7816Tag identifier=04a1>", "invalidated 200"}));
  EXPECT_EQ(session->alertMessage(), "Hold the card");
}

TEST(NFCTagReaderSessionTest, ADeviceWithoutNFCInvalidatesAtBegin) {
  auto env = Environment::make();
  NFCStandIn::shared()->setReadingAvailable(false);
  EXPECT_FALSE(NFCTagReaderSession::readingAvailable());
  auto log = std::make_shared<Log>();
  auto session = NFCTagReaderSession::make(1, log);
  // With no reader the session goes straight to its error: no "active" line comes before
  // "invalidated 1".
  session->begin();
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(log->lines, std::vector<std::string>{"invalidated 1"});
}

TEST(NFCTagReaderSessionTest, ARestartKeepsTheHardwareAndDropsTheSession) {
  auto env = Environment::make();
  auto standIn = NFCStandIn::shared();
  auto log = std::make_shared<Log>();
  auto session = NFCTagReaderSession::make(1, log);
  session->begin();
  env->mainRunLoop().runUntilIdle();
  standIn->setReadingAvailable(false);

  env->restartProcess();

  EXPECT_EQ(NFCStandIn::shared(), standIn);
  EXPECT_FALSE(NFCTagReaderSession::readingAvailable()) << "the device has no reader in the next process either";
  EXPECT_EQ(standIn->activeSession(), nullptr);
  // The test still owns the log, so a detection that reached the dropped session's delegate would
  // show up in the list. The restart itself adds no "invalidated" line either.
  standIn->presentTag({NFCTag::Kind::iso7816, "04a1"});
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(log->lines, std::vector<std::string>{"active <NFCTagReaderSession 1>"});
}

}  // namespace
