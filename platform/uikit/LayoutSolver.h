#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

/// An incremental simplex solver for linear constraints with priorities, after Cassowary:
/// required constraints hold exactly, the others are met as far as their weights allow.
/// Everything is kept in ordered maps keyed by creation order, so the same constraints added in
/// the same order always give the same values.
class LayoutSolver {
 public:
  using Variable = int;
  enum class Relation { lessThanOrEqual, equal, greaterThanOrEqual };
  static constexpr double required = 1000;

  struct Term {
    Variable variable;
    double coefficient;
  };
  /// `terms + constant` related to zero.
  struct Expression {
    std::vector<Term> terms;
    double constant = 0;
  };

  LayoutSolver();
  ~LayoutSolver();
  LayoutSolver(const LayoutSolver&) = delete;
  LayoutSolver& operator=(const LayoutSolver&) = delete;

  Variable makeVariable();
  /// Adds `expression relation 0` at `priority` (1…1000). False, with nothing changed, when a
  /// required constraint cannot hold together with those already added.
  bool add(const Expression& expression, Relation relation, double priority);
  double value(Variable v) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
