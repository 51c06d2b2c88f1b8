#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "platform/uikit/UITextView.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"

#include <utility>

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

class TransactionViewDetailsTest : public TransactionViewTest {
 protected:
  std::shared_ptr<TransactionView> openWith(const JSON& details) {
    standin::RequestSpec spec;
    spec.details = details;
    auto approval = open(createRequest(spec));
    harness.driver().runUntilIdle();
    return approval;
  }

  std::shared_ptr<UITableView> table(const char* identifier) {
    return std::dynamic_pointer_cast<UITableView>(find(identifier));
  }

  /// The rows a person reads in the table, with whether each one shows; a hidden row must keep
  /// its place.
  Rows rowsOf(const char* identifier, std::vector<bool>* visible = nullptr) {
    Rows rows;
    auto shown = table(identifier);
    if (!shown) return rows;
    shown->layoutIfNeeded();
    for (long row = 0; row < shown->numberOfRows(0); ++row) {
      auto cell = std::dynamic_pointer_cast<LabelDualCell2>(shown->cellForRow({row, 0}));
      EXPECT_TRUE(cell) << identifier << " row " << row;
      if (!cell) continue;
      EXPECT_GT(shown->rectForRow({row, 0}).size.height, 0) << identifier << " row " << row;
      EXPECT_FALSE(cell->isUserInteractionEnabled());
      rows.emplace_back(cell->leftLabel.lock()->text(), cell->rightLabel.lock()->text());
      if (visible) visible->push_back(!cell->isHidden());
    }
    return rows;
  }

  static std::string label(const std::weak_ptr<UILabel_padding_push_vc>& outlet) {
    auto shown = outlet.lock();
    return shown && !shown->isHidden() ? shown->text().value_or("") : "";
  }
};

TEST_F(TransactionViewDetailsTest, RequesterAndMessageTextsBecomeRowsInTheirOrder) {
  const auto computer = localizedText("label.rpname.computer");
  const auto os = localizedText("label.rpname.os");
  const auto browser = localizedText("label.rpname.browser");
  const auto mac = localizedText("label.rpname.mac");
  struct Case {
    const char* member;
    std::string text;
    Rows rows;
    std::vector<bool> visible;
  };
  const Case cases[] = {
      // Known keys first, in their own order, then the relying party's own.
      {"rpName",
       R"({"Tenant":"acme","BROWSER":"Firefox 128","COMPUTER NAME":"pc-7"})",
       {{computer, "PC-7"}, {browser, "FIREFOX 128"}, {"TENANT", "ACME"}},
       {true, true, true}},
      // A single entry keeps its raw key.
      {"rpName", R"({"COMPUTER NAME":"pc-7"})", {{"COMPUTER NAME", "PC-7"}}, {true}},
      // Both names of one field give rows; a number under a known key gives none; an empty known
      // value gives a hidden row; an empty other value none.
      {"rpName",
       R"({"OS":"debian","OPERATING SYSTEM":"Linux","IP":7,"MAC":"","note":""})",
       {{os, "LINUX"}, {os, "DEBIAN"}, {mac, ""}},
       {true, true, false}},
      // The remaining keys follow the text, not the alphabet.
      {"rpName",
       R"({"zeta":"1","alpha":"2","COMPUTER NAME":"pc"})",
       {{computer, "PC"}, {"ZETA", "1"}, {"ALPHA", "2"}},
       {true, true, true}},
      // A message in text order: whole numbers as digits, a nested object described, nothing for
      // a fraction, an array or null.
      {"message",
       R"({"amount":120,"currency":"eur","rate":1.5,"list":[1],"none":null,"payee":{"name":"Ann","id":3}})",
       {{"AMOUNT", "120"}, {"CURRENCY", "EUR"}, {"PAYEE", "[NAME: ANN, ID: 3]"}},
       {true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto approval = openWith({{c.member, c.text}});
    const bool isMessage = std::string(c.member) == "message";
    const char* identifier = isMessage ? "messageTable" : "rpTable";
    std::vector<bool> visible;
    EXPECT_EQ(rowsOf(identifier, &visible), c.rows);
    EXPECT_EQ(visible, c.visible);
    auto shown = table(identifier);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(UITestDriver::isVisible(*shown));
    auto header = std::dynamic_pointer_cast<UILabelPadding_Main>(shown->headerView(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), localizedText(isMessage ? "transaction.message.title" : "prompt.requestinfo.sign.at"));
    EXPECT_EQ(shown->rectForHeader(0).size.height, 35);
    approval->goBack();
    harness.driver().runUntilIdle();
  }
}

TEST_F(TransactionViewDetailsTest, TextsThatAreNoObjectGoToTheLabelsAndAnEmptyObjectShowsNothing) {
  auto approval = openWith({{"message", "Pay 5 EUR to Ann"}, {"rpName", R"(["portal","pc-7"])"}});
  EXPECT_EQ(label(approval->lbl_message), "Pay 5 EUR to Ann");
  EXPECT_EQ(approval->lbl_message.lock()->padding().top, 10);
  EXPECT_EQ(approval->lbl_message.lock()->padding().bottom, 10);
  EXPECT_EQ(label(approval->lbl_performedAt), localizedText("label.requestinfo.sign.at"));
  EXPECT_EQ(label(approval->lbl_rpName), R"(["portal","pc-7"])");
  EXPECT_TRUE(rowsOf("messageTable").empty());
  EXPECT_TRUE(rowsOf("rpTable").empty());
  approval->goBack();
  harness.driver().runUntilIdle();

  approval = openWith({{"message", "{}"}, {"rpName", "{}"}});
  for (const char* identifier : {"messageTable", "rpTable", "subjectTable"}) {
    auto shown = table(identifier);
    ASSERT_TRUE(shown) << identifier;
    EXPECT_EQ(shown->numberOfRows(0), 0) << identifier;
    EXPECT_FALSE(shown->headerView(0)) << identifier;
    EXPECT_LT(shown->rectForHeader(0).size.height, 1) << identifier;
  }
}

TEST_F(TransactionViewDetailsTest, TheSubjectOfACredentialRequestBecomesRows) {
  auto approval = openWith({{"subject", {{"CN", {"Ann Lee"}}, {"UID", {"id-1", "id-2"}}, {"C", {""}}}}});
  EXPECT_EQ(rowsOf("subjectTable"), (Rows{{"UID", "ID-1"},
                                          {"UID", "ID-2"},
                                          {localizedText("label.certificate.subject.cn"), "ANN LEE"},
                                          {localizedText("label.certificate.subject.c"), ""}}));
  // Subject rows are never hidden, an empty value included.
  auto shown = table("subjectTable");
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->cellForRow({3, 0})->isHidden());
  auto header = std::dynamic_pointer_cast<UILabelPadding_Main>(shown->headerView(0));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->text(), localizedText("label.certificate.subject.name"));
}

}  // namespace
