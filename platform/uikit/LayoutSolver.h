#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

/// An incremental simplex solver for linear constraints with priorities, after Cassowary:
/// required constraints hold exactly, the others are met in strict priority order: any number
/// of constraints at one priority never outweighs a single one at a higher priority. Constraints
/// can be added, removed and given a new constant at any time; each change costs only the pivots
/// it needs. Everything is kept in ordered maps keyed by creation order, so the same changes in
/// the same order always give the same values.
class LayoutSolver {
 public:
  using Variable = int;
  /// A constraint once added; `none` is no constraint.
  using Constraint = uint64_t;
  static constexpr Constraint none = 0;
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
  /// Adds `expression relation 0` at `priority` (1…1000). `none`, with nothing changed, when a
  /// required constraint cannot hold together with those already added.
  Constraint add(const Expression& expression, Relation relation, double priority);
  /// Takes a constraint out; an unknown one is ignored.
  void remove(Constraint constraint);
  /// Gives the constraint's expression a new constant. False, with the old constant kept, when a
  /// required constraint could no longer hold.
  bool setConstant(Constraint constraint, double constant);
  double value(Variable v) const;
  /// Constraints held now, for tests.
  size_t constraintCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
