#include "platform/uikit/LayoutSolver.h"

#include <gtest/gtest.h>

namespace {

using R = LayoutSolver::Relation;

// x + k relation 0 at a priority, over two variables a and b.
struct Row {
  double ca, cb, k;
  R rel;
  double priority;
};

struct Case {
  const char* name;
  std::vector<Row> rows;
  double a, b;
  std::vector<bool> accepted;
};

TEST(LayoutSolverTest, SolvesTablesOfSystems) {
  const Case cases[] = {
      {"equalities", {{1, 0, -10, R::equal, 1000}, {-1, 1, -5, R::equal, 1000}}, 10, 15, {true, true}},
      {"inequality wins over a weaker wish",
       {{1, 0, -100, R::lessThanOrEqual, 1000}, {1, 0, -150, R::equal, 750}, {0, 1, -1, R::equal, 1000}},
       100,
       1,
       {true, true, true}},
      {"higher priority wins",
       {{1, 0, -20, R::equal, 250}, {1, 0, -40, R::equal, 750}, {0, 1, 0, R::equal, 1000}},
       40,
       0,
       {true, true, true}},
      {"hugging against compression: compression 750 beats hugging 250",
       {{1, 0, -50, R::lessThanOrEqual, 250},
        {1, 0, -50, R::greaterThanOrEqual, 750},
        {1, 0, -30, R::equal, 500},
        {0, 1, 0, R::equal, 1000}},
       50,
       0,
       {true, true, true, true}},
      {"conflicting required: the later one breaks",
       {{1, 0, -10, R::equal, 1000}, {1, 0, -20, R::equal, 1000}, {0, 1, -3, R::greaterThanOrEqual, 1000}},
       10,
       3,
       {true, false, true}},
      {"redundant equal constraints never conflict",
       {{1, -1, 0, R::equal, 1000}, {1, -1, 0, R::equal, 1000}, {1, 0, -7, R::equal, 1000}},
       7,
       7,
       {true, true, true}},
  };
  for (auto& c : cases) {
    LayoutSolver s;
    auto a = s.makeVariable(), b = s.makeVariable();
    std::vector<bool> accepted;
    for (auto& r : c.rows) accepted.push_back(s.add({{{a, r.ca}, {b, r.cb}}, r.k}, r.rel, r.priority));
    EXPECT_NEAR(s.value(a), c.a, 1e-6) << c.name;
    EXPECT_NEAR(s.value(b), c.b, 1e-6) << c.name;
    EXPECT_EQ(accepted, c.accepted) << c.name;
  }
}

TEST(LayoutSolverTest, SameInputGivesTheSameValues) {
  auto run = [] {
    LayoutSolver s;
    auto a = s.makeVariable(), b = s.makeVariable(), c = s.makeVariable();
    // Under-determined: a + b + c = 90 with equal weak wishes; the answer must not vary.
    s.add({{{a, 1}, {b, 1}, {c, 1}}, -90}, R::equal, 1000);
    s.add({{{a, 1}}, -10}, R::greaterThanOrEqual, 250);
    s.add({{{b, 1}}, -10}, R::greaterThanOrEqual, 250);
    return std::array{s.value(a), s.value(b), s.value(c)};
  };
  auto first = run();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(run(), first);
}

}  // namespace
