/*
 * Tests the constraint solver on bare variables, without views. Constraints are written as an
 * expression compared with zero, so the constant carries the opposite sign of the bound: a >= 10
 * is given as a - 10 >= 0. The tests cover which constraint gives way by priority and order,
 * whether results repeat exactly, and whether adding, removing and editing step by step ends where
 * a fresh solve does. Adding returns a handle, or none when the constraint is refused.
 */
#include "platform/uikit/LayoutSolver.h"

#include <gtest/gtest.h>

namespace {

using R = LayoutSolver::Relation;

// x + k relation 0 at a priority, over two variables a and b.
struct Row {
  // For example {-1, 1, -5, equal} says b - a - 5 = 0, so with a at 10, b is 15.
  double ca, cb, k;
  R rel;
  double priority;
};

// The accepted list has one entry per row, in order. A weak row that ends up unmet still counts as
// accepted, as where a wish for 20 loses to one for 40; the row refused here is a required one
// that contradicts an earlier required one.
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
      {"priorities are strict: five at 250 never outweigh one at 251",
       {{1, 0, -10, R::equal, 251},
        {1, 0, -20, R::equal, 250},
        {1, 0, -20, R::equal, 250},
        {1, 0, -20, R::equal, 250},
        {1, 0, -20, R::equal, 250},
        {1, 0, -20, R::equal, 250},
        {0, 1, 0, R::equal, 1000}},
       10,
       0,
       {true, true, true, true, true, true, true}},
      {"many weak inequalities against one a step higher",
       {{1, 0, -100, R::lessThanOrEqual, 751},
        {1, 0, -300, R::greaterThanOrEqual, 750},
        {1, 0, -300, R::greaterThanOrEqual, 750},
        {1, 0, -300, R::greaterThanOrEqual, 750},
        {0, 1, -5, R::equal, 1000}},
       100,
       5,
       {true, true, true, true, true}},
  };
  for (auto& c : cases) {
    LayoutSolver s;
    auto a = s.makeVariable(), b = s.makeVariable();
    std::vector<bool> accepted;
    // Order matters, since of two clashing required rows the first one stays. Both variables are
    // passed each time, so terms with a coefficient of zero go through add too.
    for (auto& r : c.rows)
      accepted.push_back(s.add({{{a, r.ca}, {b, r.cb}}, r.k}, r.rel, r.priority) != LayoutSolver::none);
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
    // Nothing but the sum mentions c, and the other two have just lower bounds, so many answers
    // fit.
    return std::array{s.value(a), s.value(b), s.value(c)};
  };
  auto first = run();
  // Compared without a tolerance: each run builds a new solver and must give the very same
  // doubles.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(run(), first);
}

// Random systems edited step by step (constraints added, removed, given new constants) must end
// where a fresh solver given the surviving constraints ends. Each variable has a weak wish of its
// own priority, so the answer is unique.
TEST(LayoutSolverTest, IncrementalEditsEndWhereAFreshSolveEnds) {
  // The test's own record of a constraint still in force, with enough to add it again to a fresh
  // solver and the handle to edit it in the first.
  struct Kept {
    LayoutSolver::Expression e;
    R rel;
    double priority;
    LayoutSolver::Constraint handle;
  };
  const int variables = 6;
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    // A fixed seed and wrapping unsigned arithmetic make each run draw the same sequence. The
    // shift drops the low bits, which repeat soonest in this kind of generator.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const double priorities[] = {1000, 1000, 999, 750, 500, 250};
  const R relations[] = {R::equal, R::lessThanOrEqual, R::greaterThanOrEqual};
  for (int round = 0; round < 40; ++round) {
    LayoutSolver s;
    std::vector<LayoutSolver::Variable> v;
    for (int i = 0; i < variables; ++i) v.push_back(s.makeVariable());
    // Wishes of 0, 10 and so on up to 50, at priorities 10 to 15. All lie below 250, the weakest
    // priority drawn later, so they settle only what the other constraints leave open.
    for (int i = 0; i < variables; ++i) s.add({{{v[size_t(i)], 1}}, -double(10 * i)}, R::equal, 10 + i);
    std::vector<Kept> kept;
    for (int step = 0; step < 30; ++step) {
      uint32_t what = next(10);
      // Of ten draws, 0 to 4 add, 5 and 6 remove, and the rest change a constant. With nothing
      // kept, it has to add.
      if (what < 5 || kept.empty()) {
        LayoutSolver::Expression e;
        auto a = next(variables), b = next(variables);
        e.terms.push_back({v[a], 1});
        if (b != a) e.terms.push_back({v[b], next(2) ? -1.0 : -2.0});
        e.constant = double(next(100)) - 50;
        R rel = relations[next(3)];
        double p = priorities[next(6)];
        // A refused constraint is not recorded, as it has no handle and no effect on the solver.
        if (auto h = s.add(e, rel, p)) kept.push_back({e, rel, p, h});
      } else if (what < 7) {
        size_t i = next(uint32_t(kept.size()));
        // The handle is needed here, so the record goes after the constraint.
        s.remove(kept[i].handle);
        kept.erase(kept.begin() + std::ptrdiff_t(i));
      } else {
        size_t i = next(uint32_t(kept.size()));
        double c = double(next(100)) - 50;
        // The record changes only if the solver took the new constant; after a refusal the old one
        // is still in force.
        if (s.setConstant(kept[i].handle, c)) kept[i].e.constant = c;
      }
    }
    LayoutSolver fresh;
    std::vector<LayoutSolver::Variable> fv;
    for (int i = 0; i < variables; ++i) fv.push_back(fresh.makeVariable());
    for (int i = 0; i < variables; ++i) fresh.add({{{fv[size_t(i)], 1}}, -double(10 * i)}, R::equal, 10 + i);
    // None may be refused, because the kept constraints already hold together in the edited
    // solver.
    for (auto& k : kept) EXPECT_NE(fresh.add(k.e, k.rel, k.priority), LayoutSolver::none) << "round " << round;
    // The six wishes are in the count as well; a mismatch would mean a removed or refused
    // constraint left something behind.
    EXPECT_EQ(s.constraintCount(), kept.size() + variables);
    for (int i = 0; i < variables; ++i)
      EXPECT_NEAR(s.value(v[size_t(i)]), fresh.value(fv[size_t(i)]), 1e-6) << "round " << round << " variable " << i;
  }
}

TEST(LayoutSolverTest, ANewConstantThatBreaksARequiredConstraintIsRefused) {
  LayoutSolver s;
  auto a = s.makeVariable();
  auto low = s.add({{{a, 1}}, -10}, R::greaterThanOrEqual, 1000);  // a >= 10
  auto cap = s.add({{{a, 1}}, -50}, R::lessThanOrEqual, 1000);     // a <= 50
  // A wish inside the range of 10 to 50, so it is met at first and shows later when a bound moves.
  s.add({{{a, 1}}, -30}, R::equal, 500);
  EXPECT_NEAR(s.value(a), 30, 1e-9);
  EXPECT_FALSE(s.setConstant(low, -60)) << "a >= 60 cannot hold with a <= 50";
  EXPECT_NEAR(s.value(a), 30, 1e-9) << "and nothing moved";
  // The cap becomes a <= 20, still above the lower bound of 10, and the wish for 30 is held at 20.
  EXPECT_TRUE(s.setConstant(cap, -20));
  EXPECT_NEAR(s.value(a), 20, 1e-9);
  // A repeated required equality: a new constant conflicts; after the original goes it holds.
  auto eq1 = s.add({{{a, 1}}, -15}, R::equal, 1000);
  // It says the same as the first equality, so it is accepted although it adds nothing.
  auto eq2 = s.add({{{a, 1}}, -15}, R::equal, 1000);
  ASSERT_NE(eq2, LayoutSolver::none);
  // This would mean a = 12 while the first equality still demands 15.
  EXPECT_FALSE(s.setConstant(eq2, -12));
  s.remove(eq1);
  EXPECT_TRUE(s.setConstant(eq2, -12));
  // 12 lies between the bounds of 10 and 20, and the required equality outranks the wish for 30.
  EXPECT_NEAR(s.value(a), 12, 1e-9);
}

}  // namespace
