#include "platform/uikit/LayoutSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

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

  void add(double v) { constant += v; }
  void insert(const Symbol& s, double c = 1.0) {
    double& cell = cells[s];
    cell += c;
    if (nearZero(cell)) cells.erase(s);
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
  void substitute(const Symbol& s, const Row& row) {
    auto it = cells.find(s);
    if (it == cells.end()) return;
    double c = it->second;
    cells.erase(it);
    insert(row, c);
  }
};

// Priorities map to weights that grow by a factor of ten every 125 points, so a higher priority
// outweighs a lower one by far while the numbers stay well inside double precision.
double weightFor(double priority) { return std::pow(10.0, std::clamp(priority, 1.0, 999.0) / 125.0); }

}  // namespace

struct LayoutSolver::Impl {
  uint64_t nextId = 1;
  std::map<Variable, Symbol> variables;
  std::map<Symbol, Row> rows;
  Row objective;
  std::optional<Row> artificial;
  std::vector<Symbol> infeasible;

  Symbol make(Kind k) { return Symbol{nextId++, k}; }

  Row createRow(const Expression& e, Relation rel, double priority, Symbol& marker, Symbol& other) {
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
    bool isRequired = priority >= required;
    if (rel != Relation::equal) {
      double coeff = rel == Relation::lessThanOrEqual ? 1.0 : -1.0;
      Symbol slack = make(Kind::slack);
      marker = slack;
      row.insert(slack, coeff);
      if (!isRequired) {
        Symbol err = make(Kind::error);
        other = err;
        row.insert(err, -coeff);
        objective.insert(err, weightFor(priority));
      }
    } else if (!isRequired) {
      Symbol plus = make(Kind::error), minus = make(Kind::error);
      marker = plus;
      other = minus;
      row.insert(plus, -1.0);
      row.insert(minus, 1.0);
      objective.insert(plus, weightFor(priority));
      objective.insert(minus, weightFor(priority));
    } else {
      Symbol dummy = make(Kind::dummy);
      marker = dummy;
      row.insert(dummy);
    }
    if (row.constant < 0) row.reverseSign();
    return row;
  }

  static Symbol chooseSubject(const Row& row, const Symbol& marker, const Symbol& other) {
    for (auto& [s, v] : row.cells)
      if (s.kind == Kind::external) return s;
    if (marker.kind == Kind::slack || marker.kind == Kind::error)
      if (row.coefficientFor(marker) < 0) return marker;
    if (other.kind == Kind::slack || other.kind == Kind::error)
      if (row.coefficientFor(other) < 0) return other;
    return {};
  }

  static bool allDummies(const Row& row) {
    for (auto& [s, v] : row.cells)
      if (s.kind != Kind::dummy) return false;
    return true;
  }

  void substitute(const Symbol& s, const Row& row) {
    for (auto& [key, r] : rows) {
      r.substitute(s, row);
      if (key.kind != Kind::external && r.constant < 0) infeasible.push_back(key);
    }
    objective.substitute(s, row);
    if (artificial) artificial->substitute(s, row);
  }

  static Symbol enteringSymbol(const Row& obj) {
    for (auto& [s, v] : obj.cells)
      if (s.kind != Kind::dummy && v < 0) return s;
    return {};
  }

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

  bool optimize(Row& obj) {
    for (int guard = 0; guard < 100000; ++guard) {
      Symbol entering = enteringSymbol(obj);
      if (!entering.valid()) return true;
      auto it = leavingRow(entering);
      if (it == rows.end()) return false;  // unbounded objective: cannot happen with our weights
      Symbol leaving = it->first;
      Row row = std::move(it->second);
      rows.erase(it);
      row.solveFor(leaving, entering);
      substitute(entering, row);
      rows[entering] = std::move(row);
    }
    return false;
  }

  static Symbol anyPivotable(const Row& row) {
    for (auto& [s, v] : row.cells)
      if (s.kind == Kind::slack || s.kind == Kind::error) return s;
    return {};
  }

  bool addWithArtificial(const Row& row) {
    Symbol art = make(Kind::slack);
    rows[art] = row;
    artificial = row;
    optimize(*artificial);
    bool success = nearZero(artificial->constant);
    artificial.reset();
    auto it = rows.find(art);
    if (it != rows.end()) {
      Row r = std::move(it->second);
      rows.erase(it);
      if (r.cells.empty()) return success;
      Symbol entering = anyPivotable(r);
      if (!entering.valid()) return false;
      r.solveFor(art, entering);
      substitute(entering, r);
      rows[entering] = std::move(r);
    }
    for (auto& [k, r] : rows) r.remove(art);
    objective.remove(art);
    return success;
  }
};

LayoutSolver::LayoutSolver() : impl_(std::make_unique<Impl>()) {}
LayoutSolver::~LayoutSolver() = default;

LayoutSolver::Variable LayoutSolver::makeVariable() {
  Variable v = Variable(impl_->variables.size());
  impl_->variables[v] = impl_->make(Kind::external);
  return v;
}

bool LayoutSolver::add(const Expression& expression, Relation relation, double priority) {
  auto& s = *impl_;

  auto savedObjective = s.objective;
  auto savedNext = s.nextId;
  Symbol marker, other;
  Row row = s.createRow(expression, relation, priority, marker, other);
  Symbol subject = Impl::chooseSubject(row, marker, other);
  if (!subject.valid() && Impl::allDummies(row)) {
    if (!nearZero(row.constant)) {
      s.objective = std::move(savedObjective);
      s.nextId = savedNext;
      return false;
    }
    subject = marker;
  }
  if (!subject.valid()) {
    // The artificial-variable path changes the tableau before it knows; a failed required
    // constraint must leave no trace, so it runs on a copy.
    auto savedRows = s.rows;
    if (!s.addWithArtificial(row)) {
      s.rows = std::move(savedRows);
      s.objective = std::move(savedObjective);
      s.nextId = savedNext;
      s.infeasible.clear();
      return false;
    }
  } else {
    row.solveFor(subject);
    s.substitute(subject, row);
    s.rows[subject] = std::move(row);
  }
  s.optimize(s.objective);
  s.infeasible.clear();
  return true;
}

double LayoutSolver::value(Variable v) const {
  auto sym = impl_->variables.find(v);
  if (sym == impl_->variables.end()) return 0;
  auto row = impl_->rows.find(sym->second);
  return row == impl_->rows.end() ? 0.0 : row->second.constant;
}
