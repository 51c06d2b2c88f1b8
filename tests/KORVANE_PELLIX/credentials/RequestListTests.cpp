/*
 * Builds RequestList records from literal replies and checks the lists they fill and the
 * process-wide count of pending requests they set. Constructing a record is enough to change that
 * count, and the count outlives the record, so each check gives it a known value first. The lists
 * are filled independently: a request that lacks a field adds nothing to that field's list, and
 * the same index in two lists may mean two different requests.
 */
#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/credentials/service/RequestList.h"
#include "tests/KORVANE_PELLIX/credentials/RecordTestSupport.h"

#include <gtest/gtest.h>

namespace {

class RequestListTest : public ::testing::Test {
 protected:
  AppHarness harness{offlineRecords()};  // seven hours ahead of UTC
};

TEST_F(RequestListTest, AnAcceptedReplyFillsTheListsAndTheProcessWideCount) {
  // Seven is not a result expected anywhere here, so a count left alone can be told from one that
  // was written.
  pendingRequestCount() = 7;
  const RequestList list(replyOf(R"({"error":0,"errorDescription":"OK","requests":[
      {"transactionID":"T1","createdDt":"20240131200000","notificationMessage":"Sign contract","messageCaption":"C1",
       "rpIconURI":"https://rp.example/icon.png","expiredDt":"20240131201000","scaIdentity":"Portal"},
      {"transactionID":"T2","createdDt":"2024-01-31","notificationMessage":"Log in"},
      {"transactionID":["T3","T4"],"createdDt":"20240101165959","scaIdentity":"Bank"}]})"));
  EXPECT_EQ(list.error, 0);
  EXPECT_EQ(list.errorDescription, "OK");
  EXPECT_EQ(list.requestCount, 3);
  EXPECT_EQ(pendingRequestCount().load(), 3);
  // Where "transactionID" is an array, its first entry is taken: T3, not T4.
  EXPECT_EQ(list.arrTrans, (std::vector<std::string>{"T1", "T2", "T3"}));
  // The third request has no message and leaves no gap, so this list has two entries for three
  // requests.
  EXPECT_EQ(list.arrNotifi, (std::vector<std::string>{"Sign contract", "Log in"}));
  EXPECT_EQ(list.arrCaption, std::vector<std::string>{"C1"});
  EXPECT_EQ(list.arrRpIconURI, std::vector<std::string>{"https://rp.example/icon.png"});
  EXPECT_EQ(list.arrExpiredDt, std::vector<std::string>{"20240131201000"});
  EXPECT_EQ(list.arrScaIdentity, (std::vector<std::string>{"Portal", "Bank"}));
  // The instant shown once in the zone: 20:00 UTC is 03:00 the next day in +07:00.
  EXPECT_EQ(list.arrCreatedDt, (std::vector<std::string>{"20240131200000", "20240101165959"}));
  // Index 1 is the third request, as the second has no readable date. Its 16:59:59 UTC plus seven
  // hours is 23:59:59 on the same day.
  EXPECT_EQ(list.arrDate, (std::vector<std::string>{"01/02/2024", "01/01/2024"}));
  EXPECT_EQ(list.arrTime, (std::vector<std::string>{"03:00:00", "23:59:59"}));
  // The unreadable "createdDt" made the date lists shorter than the requests.
  EXPECT_EQ(RequestList::entry(list.arrDate, 1), std::optional<std::string>("01/01/2024"));
  // An index past the end gives no value, which is how a shortened list can be read by a request's
  // index.
  EXPECT_EQ(RequestList::entry(list.arrDate, 2), std::nullopt);
  EXPECT_EQ(RequestList::entry(list.arrTrans, 2), std::optional<std::string>("T3"));
  EXPECT_TRUE(list.arrType.empty());
}

// The text "0" and a missing code both read as error 0 in the record, yet leave the count at 7 and
// the requests unread.
TEST_F(RequestListTest, OnlyAnIntegerZeroChangesTheCount) {
  struct Case {
    const char* reply;
    int64_t error;
    int count;        // requestCount
    int processWide;  // pendingRequestCount afterwards, from 7
  };
  // With an integer zero the count is always written. A missing, empty or mistyped list makes it
  // 0, and a single entry that is no object discards the whole list. Empty objects do count: the
  // last row gives 2.
  const Case cases[] = {
      {R"({"error":3208,"errorDescription":"expired","requests":[{"transactionID":"T1"}]})", 3208, 0, 7},
      {R"({"error":"0","requests":[{"transactionID":"T1"}]})", 0, 0, 7},
      {R"({"requests":[{"transactionID":"T1"}]})", 0, 0, 7},
      {R"({"error":0,"requests":[]})", 0, 0, 0},
      {R"({"error":0})", 0, 0, 0},
      {R"({"error":0,"requests":{"transactionID":"T1"}})", 0, 0, 0},
      {R"({"error":0,"requests":[{"transactionID":"T1"},"T2"]})", 0, 0, 0},
      {R"({"error":0,"requests":[{},{"messageCaption":"only"}]})", 0, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    pendingRequestCount() = 7;
    const RequestList list(replyOf(c.reply));
    EXPECT_EQ(list.error, c.error);
    EXPECT_EQ(list.requestCount, c.count);
    EXPECT_EQ(pendingRequestCount().load(), c.processWide);
    // Several of these replies do contain a readable T1, so this shows that no part of a rejected
    // reply is kept.
    if (c.count == 0) {
      EXPECT_TRUE(list.arrTrans.empty() && list.arrCaption.empty());
    }
  }
}

}  // namespace
