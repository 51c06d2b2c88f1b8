/*
 * Feeds literal JSON replies to the parsers behind the two inbox lists and checks which rows and
 * fields come out. A wrong error value or a malformed list yields no rows, whereas a field of the
 * wrong type is merely absent from a row that is kept.
 */
#include "KORVANE_PELLIX/approval/ListModels.h"

#include <gtest/gtest.h>

namespace {

using Text = std::optional<std::string>;

TEST(ListModelsTest, RepliesBecomeRowsOnlyFromWhatHasItsType) {
  struct Case {
    const char* name;
    const char* reply;
    std::vector<Text> transactionIDs;  // one per request row
    std::vector<Text> createDts;
  };
  // The error must be the number 0; the text "0" or no error at all gives nothing. One element
  // that is not an object discards the whole list, T1 included, but the numeric identifier 42
  // costs only that field and its row stays.
  const Case requests[] = {
      {"error 0",
       R"({"error":0,"requests":[{"transactionID":"T1","createdDt":"20240102030405"},{"transactionID":"T2"}]})",
       {"T1", "T2"},
       {"20240102030405", std::nullopt}},
      {"error as the text \"0\"", R"({"error":"0","requests":[{"transactionID":"T1"}]})", {}, {}},
      {"no error", R"({"requests":[{"transactionID":"T1"}]})", {}, {}},
      {"another code", R"({"error":3001,"requests":[{"transactionID":"T1"}]})", {}, {}},
      {"an empty list", R"({"error":0,"requests":[]})", {}, {}},
      {"a list with an element that is no object", R"({"error":0,"requests":[{"transactionID":"T1"},"T2"]})", {}, {}},
      {"createDt spelt without the d",
       R"({"error":0,"requests":[{"transactionID":"T1","createDt":"20240102030405"}]})",
       {"T1"},
       {std::nullopt}},
      {"a numeric transactionID",
       R"({"error":0,"requests":[{"transactionID":42,"type":"SIGN"}]})",
       {std::nullopt},
       {std::nullopt}},
  };
  for (const auto& c : requests) {
    SCOPED_TRACE(c.name);
    auto rows = transactionRows(JSON::parse(c.reply));
    // Stops on a size mismatch, since the loop below indexes the expected vectors by row.
    ASSERT_EQ(rows.size(), c.transactionIDs.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].transactionID, c.transactionIDs[i]);
      EXPECT_EQ(rows[i].createDt, c.createDts[i]);
    }
  }

  const JSON messages = JSON::parse(R"({"error":0,"responseID":"R","messages":[
      {"type":"INFO","title":"Welcome","data":"not an object"},
      {"type":"MEETING","name":7,"data":{"meetingId":"room-1","meetingDt":"20240102030405"}},
      {"type":"INFO"}]})");
  auto rows = messageRows(messages);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].title, "Welcome");
  EXPECT_FALSE(rows[0].data) << "data that is no object gives no meeting";
  EXPECT_EQ(MessageItem(messages["messages"][0]).data, JSON("not an object")) << "the item keeps it as it came";
  ASSERT_TRUE(rows[1].data);
  EXPECT_FALSE(rows[1].data->domain);
  EXPECT_EQ(rows[1].data->meetingId, "room-1");
  EXPECT_FALSE(rows[1].name) << "a number in a text field is absent";
  EXPECT_FALSE(rows[2].data);

  MessageList list(messages);
  EXPECT_EQ(list.errorCode, 0);
  EXPECT_EQ(list.responseID, "R");
  EXPECT_FALSE(list.errorDes);
  // The reply holds "messages" but no "requests", so this list must be absent, not empty.
  EXPECT_FALSE(TransactionList(messages).requests) << "each list under its own key";
}

}  // namespace
