/*
 * Keeps a simplex tableau in which a basic symbol has a row, a constant plus multiples of nonbasic
 * symbols, and nonbasic symbols stand at zero. Adding a constraint builds its row, solves it for a
 * subject and pivots until no cost can be lowered. Removal pivots the constraint's marker out,
 * while a new constant is pushed through the marker's column and repaired by dual pivots. Apart
 * from external symbols, basic values must be zero or more between calls, as the pivot rules start
 * from that.
 */
#include "platform/uikit/LayoutSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// External symbols are the caller's variables and may take either sign; slack and error symbols
// must stay at zero or above. A dummy marks a required equality, and the optimizers never let it
// enter the basis.
enum class Kind { invalid, external, slack, error, dummy };

struct Symbol {
  uint64_t id = 0;
  Kind kind = Kind::invalid;
  bool valid() const { return kind != Kind::invalid; }
  bool operator<(const Symbol& o) const { return id < o.id; }
  bool operator==(const Symbol& o) const { return id == o.id; }
};

bool nearZero(double v) { return std::fabs(v) < 1e-8; }

struct Row {
  double constant = 0;
  std::map<Symbol, double> cells;

  void insert(const Symbol& s, double c = 1.0) {
    auto [it, fresh] = cells.try_emplace(s, c);
    if (!fresh) it->second += c;
    if (nearZero(it->second)) cells.erase(it);
  }
  void insert(const Row& other, double c = 1.0) {
    constant += other.constant * c;
    for (auto& [s, v] : other.cells) insert(s, v * c);
  }
  void remove(const Symbol& s) { cells.erase(s); }
  void reverseSign() {
    constant = -constant;
    for (auto& [s, v] : cells) v = -v;
  }
  // Reads the row as `0 = constant + cells` and rewrites it as `s = ...`: `100 - x - d = 0` solved
  // for x becomes `x = 100 - d`. The symbol must be present, since a missing one would read as 0
  // and be divided by.
  void solveFor(const Symbol& s) {
    double coeff = -1.0 / cells[s];
    cells.erase(s);
    constant *= coeff;
    for (auto& [k, v] : cells) v *= coeff;
  }
  void solveFor(const Symbol& lhs, const Symbol& rhs) {
    insert(lhs, -1.0);
    solveFor(rhs);
  }
  double coefficientFor(const Symbol& s) const {
    auto it = cells.find(s);
    return it == cells.end() ? 0.0 : it->second;
  }
  bool substitute(const Symbol& s, const Row& row) {
    auto it = cells.find(s);
    if (it == cells.end()) return false;
    double c = it->second;
    cells.erase(it);
    insert(row, c);
    return true;
  }
};

// A cost in the objective: one coefficient per priority, compared from the highest priority down,
// so that no amount of error at one priority is worth any error at a higher one.
struct Weight {
  std::vector<std::pair<double, double>> parts;  // (priority, coefficient), highest first, no zeros

  static Weight of(double priority, double c) { return Weight{{{priority, c}}}; }
  bool isZero() const { return parts.empty(); }
  // The highest priority present decides the sign: {(750, -1), (250, 5)} is negative however large
  // the 250 part grows. This relies on `add` dropping zeros and keeping the order.
  bool negative() const { return !parts.empty() && parts.front().second < 0; }
  void add(const Weight& o, double scale) {
    std::vector<std::pair<double, double>> out;
    out.reserve(parts.size() + o.parts.size());
    size_t i = 0, j = 0;
    auto push = [&](double level, double c) {
      if (!nearZero(c)) out.push_back({level, c});
    };
    while (i < parts.size() || j < o.parts.size()) {
      if (j == o.parts.size() || (i < parts.size() && parts[i].first > o.parts[j].first)) {
        push(parts[i].first, parts[i].second);
        ++i;
      } else if (i == parts.size() || o.parts[j].first > parts[i].first) {
        push(o.parts[j].first, o.parts[j].second * scale);
        ++j;
      } else {
        push(parts[i].first, parts[i].second + o.parts[j].second * scale);
        ++i;
        ++j;
      }
    }
    parts = std::move(out);
  }
  /// a / ka < b / kb, for positive ka and kb.
  static bool lessRatio(const Weight& a, double ka, const Weight& b, double kb) {
    Weight d = a;
    for (auto& p : d.parts) p.second /= ka;
    d.add(b, -1.0 / kb);
    return d.negative();
  }
};

struct Objective {
  std::map<Symbol, Weight> cells;

  void insert(const Symbol& s, const Weight& w, double scale = 1.0) {
    auto& cell = cells[s];
    cell.add(w, scale);
    if (cell.isZero()) cells.erase(s);
  }
  void insert(const Row& row, const Weight& w, double scale = 1.0) {
    for (auto& [s, v] : row.cells) insert(s, w, v * scale);
  }
  void substitute(const Symbol& s, const Row& row) {
    auto it = cells.find(s);
    if (it == cells.end()) return;
    Weight w = std::move(it->second);
    cells.erase(it);
    insert(row, w);
  }
  const Weight* coefficientFor(const Symbol& s) const {
    auto it = cells.find(s);
    return it == cells.end() ? nullptr : &it->second;
  }
};

// Required constraints add no cost, so weights stop at 999: a priority of 999.5 weighs as 999, and
// 0.5 as 1.
double levelFor(double priority) { return std::clamp(priority, 1.0, 999.0); }

}  // namespace

struct LayoutSolver::Impl {
  struct Record {
    Symbol marker, other;
    double markerCoefficient = 1;  // the marker's coefficient in the constraint's own row
    Expression expression;
    Relation relation = Relation::equal;
    double priority = required;
  };

  uint64_t nextId = 1;
  Constraint nextConstraint = 1;
  std::map<Variable, Symbol> variables;
  std::map<Symbol, Row> rows;
  std::map<Constraint, Record> constraints;
  Objective objective;
  std::optional<Row> artificial;
  std::vector<Symbol> infeasible;

  Symbol make(Kind k) { return Symbol{nextId++, k}; }

  // Builds the constraint as a row equal to zero. Variables that are already basic are replaced by
  // their rows, since a basic symbol may not appear in another row. An unknown variable makes `at`
  // throw.
  Row createRow(Record& rec) {
    const Expression& e = rec.expression;
    Row row;
    row.constant = e.constant;
    for (auto& t : e.terms) {
      if (nearZero(t.coefficient)) continue;
      Symbol s = variables.at(t.variable);
      auto basic = rows.find(s);
      if (basic != rows.end())
        row.insert(basic->second, t.coefficient);
      else
        row.insert(s, t.coefficient);
    }
    bool isRequired = rec.priority >= required;
    Weight w = Weight::of(levelFor(rec.priority), 1.0);
    if (rec.relation != Relation::equal) {
      // `e <= 0` becomes `e + slack = 0`, and `e >= 0` becomes `e - slack = 0`. The error of an
      // optional constraint has the opposite sign and absorbs a violation at a cost: e = 5 under
      // `<=` gives slack 0 and error 5.
      double coeff = rec.relation == Relation::lessThanOrEqual ? 1.0 : -1.0;
      rec.marker = make(Kind::slack);
      rec.markerCoefficient = coeff;
      row.insert(rec.marker, coeff);
      if (!isRequired) {
        rec.other = make(Kind::error);
        row.insert(rec.other, -coeff);
        objective.insert(rec.other, w);
      }
    } else if (!isRequired) {
      // The marker takes the amount above zero and the other symbol the amount below, at equal
      // cost. One symbol could not serve both, as errors may not go negative.
      rec.marker = make(Kind::error);
      rec.other = make(Kind::error);
      rec.markerCoefficient = -1.0;
      row.insert(rec.marker, -1.0);
      row.insert(rec.other, 1.0);
      objective.insert(rec.marker, w);
      objective.insert(rec.other, w);
    } else {
      rec.marker = make(Kind::dummy);
      rec.markerCoefficient = 1.0;
      row.insert(rec.marker);
    }
    // A constant of zero or more lets a slack or error with a negative coefficient become basic at
    // a feasible value, and gives the artificial row a feasible start.
    if (row.constant < 0) row.reverseSign();
    return row;
  }

  // An external symbol comes first because its sign is free. A slack or error needs a negative
  // coefficient: `30 - 2s = 0` gives s = 15, but `30 + 2s = 0` would give -15. An optional
  // constraint's two symbols have opposite signs, so one always fits and only required constraints
  // reach the artificial step.
  static Symbol chooseSubject(const Row& row, const Record& rec) {
    for (auto& [s, v] : row.cells)
      if (s.kind == Kind::external) return s;
    for (const Symbol* m : {&rec.marker, &rec.other})
      if (m->kind == Kind::slack || m->kind == Kind::error)
        if (row.coefficientFor(*m) < 0) return *m;
    return {};
  }

  static bool allDummies(const Row& row) {
    for (auto& [s, v] : row.cells)
      if (s.kind != Kind::dummy) return false;
    return true;
  }

  // Must run whenever a symbol becomes basic, so that it survives in no other row. Restricted rows
  // pushed below zero are queued for `dualOptimize`; callers that do not run it clear the queue.
  void substitute(const Symbol& s, const Row& row) {
    for (auto& [key, r] : rows)
      if (r.substitute(s, row) && key.kind != Kind::external && r.constant < 0) infeasible.push_back(key);
    objective.substitute(s, row);
    if (artificial) artificial->substitute(s, row);
  }

  void pivot(std::map<Symbol, Row>::iterator it, const Symbol& entering) {
    Symbol leaving = it->first;
    Row row = std::move(it->second);
    rows.erase(it);
    row.solveFor(leaving, entering);
    substitute(entering, row);
    rows[entering] = std::move(row);
  }

  // Finds how far the entering symbol can rise before a restricted basic symbol reaches zero: `30
  // - 2e` allows 15 and `20 - e` allows 20, so the first row leaves. Equal ratios keep the earlier
  // row, which with the first-match choice of entering symbol follows Bland's rule against
  // cycling.
  std::map<Symbol, Row>::iterator leavingRow(const Symbol& entering) {
    double best = std::numeric_limits<double>::max();
    auto found = rows.end();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
      if (it->first.kind == Kind::external) continue;
      double c = it->second.coefficientFor(entering);
      if (c < 0) {
        double ratio = -it->second.constant / c;
        if (ratio < best) {
          best = ratio;
          found = it;
        }
      }
    }
    return found;
  }

  // Primal simplex over the priority-weighted objective.
  bool optimize() {
    for (int guard = 0; guard < 100000; ++guard) {
      Symbol entering;
      for (auto& [s, w] : objective.cells)
        if (s.kind != Kind::dummy && w.negative()) {
          entering = s;
          break;
        }
      if (!entering.valid()) return true;
      auto it = leavingRow(entering);
      if (it == rows.end()) return false;  // unbounded: cannot happen with error terms at or above zero
      pivot(it, entering);
    }
    return false;
  }

  // Primal simplex over the artificial row of a constraint being tried.
  void optimizeArtificial() {
    for (int guard = 0; guard < 100000; ++guard) {
      Symbol entering;
      for (auto& [s, v] : artificial->cells)
        if (s.kind != Kind::dummy && v < 0) {
          entering = s;
          break;
        }
      if (!entering.valid()) return;
      auto it = leavingRow(entering);
      if (it == rows.end()) return;
      pivot(it, entering);
    }
  }

  // Dual simplex: restores feasibility after constants changed, keeping the objective optimal.
  bool dualOptimize() {
    for (int guard = 0; guard < 100000 && !infeasible.empty(); ++guard) {
      Symbol leaving = infeasible.back();
      infeasible.pop_back();
      auto it = rows.find(leaving);
      // Entries can be stale: an earlier pivot may have taken the symbol out of the basis or
      // lifted it back to zero.
      if (it == rows.end() || nearZero(it->second.constant) || it->second.constant >= 0) continue;
      Symbol entering;
      const Weight zero;
      const Weight* bestWeight = nullptr;
      double bestCoefficient = 1;
      // Only a positive coefficient can lift the row. The smallest cost per unit wins, so that no
      // objective coefficient turns negative: a cost of 1 at priority 250 with coefficient 1 beats
      // a cost of 1 at 750 with coefficient 2.
      for (auto& [s, c] : it->second.cells) {
        if (c <= 0 || s.kind == Kind::dummy) continue;
        const Weight* w = objective.coefficientFor(s);
        if (!w) w = &zero;
        if (!bestWeight || Weight::lessRatio(*w, c, *bestWeight, bestCoefficient)) {
          entering = s;
          bestWeight = w;
          bestCoefficient = c;
        }
      }
      if (!entering.valid()) return false;
      pivot(it, entering);
    }
    return infeasible.empty();
  }

  static Symbol anyPivotable(const Row& row) {
    for (auto& [s, v] : row.cells)
      if (s.kind == Kind::slack || s.kind == Kind::error) return s;
    return {};
  }

  // Tries a row that has no obvious subject through an artificial variable. On failure the
  // tableau still holds exactly the constraints it held before, pivoted.
  bool addWithArtificial(const Row& row) {
    Symbol art = make(Kind::slack);
    // The row, which should equal zero, becomes the value of `art`, and a copy of it is minimized.
    // Pivots substitute into both, and a minimum above zero means the constraint cannot hold with
    // the rest.
    rows[art] = row;
    artificial = row;
    optimizeArtificial();
    bool success = nearZero(artificial->constant);
    artificial.reset();
    auto it = rows.find(art);
    if (it != rows.end()) {
      Row r = std::move(it->second);
      rows.erase(it);
      if (!r.cells.empty() && success) {
        Symbol entering = anyPivotable(r);
        if (!entering.valid()) return false;
        r.solveFor(art, entering);
        substitute(entering, r);
        rows[entering] = std::move(r);
      }
    }
    for (auto& [k, r] : rows) r.remove(art);
    objective.cells.erase(art);
    return success;
  }

  // Adds a recorded constraint's row; false, with the constraint left out, when it cannot hold.
  bool insert(Record& rec) {
    auto savedNext = nextId;
    Row row = createRow(rec);
    Symbol subject = chooseSubject(row, rec);
    // Nothing adjustable is left in the row. After a required `x = 100`, adding `x = 120` leaves a
    // constant of 20 and fails, whereas a second `x = 100` leaves 0 and is kept as a redundant row
    // under its marker.
    if (!subject.valid() && allDummies(row)) {
      if (!nearZero(row.constant)) {
        nextId = savedNext;  // a required constraint: it put nothing in the objective
        return false;
      }
      subject = rec.marker;
    }
    bool ok = true;
    if (!subject.valid()) {
      ok = addWithArtificial(row);
    } else {
      row.solveFor(subject);
      substitute(subject, row);
      rows[subject] = std::move(row);
    }
    infeasible.clear();
    optimize();
    return ok;
  }

  // Cancels the cost `createRow` gave the error. If the error is basic, that cost now sits on the
  // symbols of its row, so this must run before the row is erased or pivoted.
  void removeEffects(const Symbol& marker, double priority) {
    Weight w = Weight::of(levelFor(priority), 1.0);
    auto it = rows.find(marker);
    if (it != rows.end())
      objective.insert(it->second, w, -1.0);
    else
      objective.insert(marker, w, -1.0);
  }

  // Picks the row to pivot so that the marker can be dropped with the other restricted rows still
  // at zero or above. Without a negative coefficient the marker goes down instead: with `30 + 2m`
  // and `50 + m`, the first gives m = -15 and leaves 35 in the second. An external row is used
  // only when the marker is in no restricted row.
  std::map<Symbol, Row>::iterator markerLeavingRow(const Symbol& marker) {
    double r1 = std::numeric_limits<double>::max(), r2 = r1;
    auto first = rows.end(), second = rows.end(), third = rows.end();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
      double c = it->second.coefficientFor(marker);
      if (c == 0) continue;
      if (it->first.kind == Kind::external) {
        third = it;
      } else if (c < 0) {
        double r = -it->second.constant / c;
        if (r < r1) {
          r1 = r;
          first = it;
        }
      } else {
        double r = it->second.constant / c;
        if (r < r2) {
          r2 = r;
          second = it;
        }
      }
    }
    return first != rows.end() ? first : second != rows.end() ? second : third;
  }

  void extract(const Record& rec) {
    if (rec.marker.kind == Kind::error) removeEffects(rec.marker, rec.priority);
    if (rec.other.kind == Kind::error) removeEffects(rec.other, rec.priority);
    auto it = rows.find(rec.marker);
    // A basic marker occurs in no other row, so erasing its row is enough. Otherwise the marker is
    // made basic and substituted away, and its row is not stored.
    if (it != rows.end()) {
      rows.erase(it);
    } else if (auto leaving = markerLeavingRow(rec.marker); leaving != rows.end()) {
      Symbol l = leaving->first;
      Row row = std::move(leaving->second);
      rows.erase(leaving);
      row.solveFor(l, rec.marker);
      substitute(rec.marker, row);
    }
    infeasible.clear();
    optimize();
  }

  // Moves the constraint's constant by `delta`: its marker stands in for the shift in every row.
  void shift(const Record& rec, double delta) {
    // Take a required `x - 100 = 0`, held as `x = 100 - d`. A new constant of -120 makes both
    // delta and `by` -20, and k = -1 moves the row to 120.
    double by = delta / rec.markerCoefficient;
    auto basic = rows.find(rec.marker);
    if (basic != rows.end()) {
      basic->second.constant -= by;
      if (basic->second.constant < 0) infeasible.push_back(rec.marker);
      return;
    }
    for (auto& [s, r] : rows) {
      double k = r.coefficientFor(rec.marker);
      if (k == 0) continue;
      r.constant += k * by;
      if (s.kind != Kind::external && r.constant < 0) infeasible.push_back(s);
    }
  }
};

LayoutSolver::LayoutSolver() : impl_(std::make_unique<Impl>()) {}
LayoutSolver::~LayoutSolver() = default;

LayoutSolver::Variable LayoutSolver::makeVariable() {
  Variable v = Variable(impl_->variables.size());
  impl_->variables[v] = impl_->make(Kind::external);
  return v;
}

LayoutSolver::Constraint LayoutSolver::add(const Expression& expression, Relation relation, double priority) {
  Impl::Record rec;
  rec.expression = expression;
  rec.relation = relation;
  rec.priority = priority;
  if (!impl_->insert(rec)) return none;
  Constraint id = impl_->nextConstraint++;
  impl_->constraints.emplace(id, std::move(rec));
  return id;
}

void LayoutSolver::remove(Constraint constraint) {
  auto it = impl_->constraints.find(constraint);
  if (it == impl_->constraints.end()) return;
  Impl::Record rec = std::move(it->second);
  impl_->constraints.erase(it);
  impl_->extract(rec);
}

bool LayoutSolver::setConstant(Constraint constraint, double constant) {
  auto& s = *impl_;
  auto it = s.constraints.find(constraint);
  if (it == s.constraints.end()) return false;
  Impl::Record& rec = it->second;
  double delta = constant - rec.expression.constant;
  if (delta == 0) return true;
  if (rec.marker.kind == Kind::dummy && s.rows.count(rec.marker)) {
    // A required equality that repeats others: a new constant either conflicts or frees it, so
    // it goes in again from scratch.
    Impl::Record fresh = rec;
    fresh.expression.constant = constant;
    s.extract(rec);
    if (s.insert(fresh)) {
      rec = std::move(fresh);
      return true;
    }
    // `insert` gives `rec` new symbols in place, so the caller's constraint id stays valid
    // although the marker has changed.
    s.insert(rec);
    return false;
  }
  s.shift(rec, delta);
  if (s.dualOptimize()) {
    rec.expression.constant = constant;
    return true;
  }
  // Pivots only rewrite the equations, so they need no undoing: shifting back by the same delta
  // and repairing again brings back the old constant.
  s.infeasible.clear();
  s.shift(rec, -delta);
  s.dualOptimize();
  s.infeasible.clear();
  return false;
}

double LayoutSolver::value(Variable v) const {
  auto sym = impl_->variables.find(v);
  if (sym == impl_->variables.end()) return 0;
  auto row = impl_->rows.find(sym->second);
  // With nonbasic symbols at zero, a basic variable equals its row's constant. A variable held
  // only by `x = 100` reads 0 again once that is removed.
  return row == impl_->rows.end() ? 0.0 : row->second.constant;
}

size_t LayoutSolver::constraintCount() const { return impl_->constraints.size(); }
