#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "program_fixture.hpp"
#include "sem/conserving/physical_subsystem.hpp"
#include "sem/interpreter/physical_residuals.hpp"
#include "solver/dense_lu.hpp"

namespace zentar::sem::testing {
namespace {

namespace semantics = graph::connection_semantics;
namespace sym = schema::symbol;
using Across = physical_unknown::Across;
using Through = physical_unknown::Through;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

RawId prt(std::uint64_t n) {
  return id(OntologyKind::Port, n);
}
RawId con(std::uint64_t n) {
  return id(OntologyKind::Connection, n);
}
// Across quantities are lengths and through quantities masses; resistances
// are lengths per mass.
core::ValueType across_type() {
  return real_type(length());
}
core::ValueType through_type() {
  return real_type(mass());
}
core::DimExponents resistance() {
  return *core::dim_exponents_quotient(length(), mass());
}
schema::ExprId across(Expr& e, std::uint64_t port) {
  return e.symbol({sym::Across{u(port)}});
}
schema::ExprId through(Expr& e, std::uint64_t port) {
  return e.symbol({sym::Through{u(port)}});
}

template <class T>
std::string failure(const core::Expected<T>& result) {
  return result ? "ok" : core::display_diagnostic(result.error());
}

// --- Networks built through admission and extraction ----------------------

void scalar_physical_ports(ProgramBuilder& b, std::initializer_list<std::uint64_t> ports) {
  auto domain = schema::new_scalar_physical_domain(u(3), across_type(), through_type());
  ASSERT_TRUE(domain.has_value());
  b.define(std::move(*domain));
  for (std::uint64_t port : ports) b.port(port, graph::port_payload::ScalarPhysical{u(3)});
}

void connection(ProgramBuilder& b, std::uint64_t n, std::initializer_list<std::uint64_t> ports) {
  b.define(graph::ConnectionDefinition{graph::ConnectionId{u(n)}, semantics::Conserving{}});
  for (std::uint64_t port : ports) b.connect(con(n), prt(port), EdgeKind::Connects);
}

// Relation `n` over Ports `a` and `b` with resistance Parameter `r`:
// Ta + Tb = 0 and Aa - Ab = Ta * r.
void resistor(ProgramBuilder& b, std::uint64_t n, std::uint64_t pa, std::uint64_t pb,
              std::uint64_t r) {
  Expr e;
  const auto sum = e.plus(through(e, pa), through(e, pb));
  const auto zero = e.zero(through_type());
  const auto drop = e.sub(across(e, pa), across(e, pb));
  const auto product = e.mul(through(e, pa), e.parameter(r));
  b.relation(n, e.finish({sum, zero, drop, product}));
  b.connect(rel(n), prt(pa), EdgeKind::HasPort);
  b.connect(rel(n), prt(pb), EdgeKind::HasPort);
  b.depends(rel(n), {prt(pa), prt(pb), par(r)});
  b.activate(n + 100, rel(n));
}

// A one-Port Relation `n` on Port `port` with one equation.
void terminal(ProgramBuilder& b, std::uint64_t n, std::uint64_t port, schema::ExprDag dag,
              std::initializer_list<RawId> depends) {
  b.relation(n, std::move(dag));
  b.connect(rel(n), prt(port), EdgeKind::HasPort);
  b.depends(rel(n), {prt(port)});
  b.depends(rel(n), depends);
  b.activate(n + 100, rel(n));
}

PhysicalSubsystem extracted(ProgramBuilder& b, std::uint64_t connection) {
  auto program = b.admit();
  EXPECT_TRUE(program.has_value()) << (program ? "" : rendered(program.error()).front());
  if (!program) return {};
  auto subsystem = extract_physical_subsystem(*program, u(connection));
  EXPECT_TRUE(subsystem.has_value()) << failure(subsystem);
  return subsystem ? std::move(*subsystem) : PhysicalSubsystem{};
}

// One resistor 140 whose Ports 40 and 41 are joined by Connection 50.
PhysicalSubsystem shorted_resistor() {
  ProgramBuilder b;
  scalar_physical_ports(b, {40, 41});
  b.parameter(5, real(0.5, resistance()));
  resistor(b, 140, 40, 41, 5);
  connection(b, 50, {40, 41});
  return extracted(b, 50);
}

// A current source 143 (Port 43: T43 = P7) drives resistor 140 (R1 = P5,
// Ports 40, 41) in series with resistor 144 (R2 = P6, Ports 44, 45) to a
// ground 142 (Port 42: A42 = 0), over Connections 50 {40, 43}, 51 {41, 44}
// and 52 {42, 45}.
PhysicalSubsystem two_resistors() {
  ProgramBuilder b;
  scalar_physical_ports(b, {40, 41, 42, 43, 44, 45});
  b.parameter(5, real(2.0, resistance()));
  b.parameter(6, real(3.0, resistance()));
  b.parameter(7, real(1.0, mass()));
  resistor(b, 140, 40, 41, 5);
  resistor(b, 144, 44, 45, 6);
  {
    Expr e;
    terminal(b, 142, 42, e.finish({across(e, 42), e.zero(across_type())}), {});
  }
  {
    Expr e;
    terminal(b, 143, 43, e.finish({through(e, 43), e.parameter(7)}), {par(7)});
  }
  connection(b, 50, {40, 43});
  connection(b, 51, {41, 44});
  connection(b, 52, {42, 45});
  return extracted(b, 50);
}

// --- A hand-made subsystem for the input checks ---------------------------

// Four unknowns and one Parameter; the residual graph reads them all.
PhysicalSubsystem four_unknowns(bool time_dependent = false) {
  Expr e;
  const auto drop = e.sub(across(e, 40), across(e, 41));
  const auto root = e.sub(drop, e.mul(through(e, 40), e.parameter(5)));
  PhysicalSubsystem s;
  s.identity = u(50);
  s.unknowns = {Across{u(40)}, Through{u(40)}, Across{u(41)}, Through{u(41)}};
  s.unknown_types = {across_type(), through_type(), across_type(), through_type()};
  s.parameters = {u(5)};
  s.parameter_types = {real_type(resistance())};
  s.relations.push_back({e.finish({root}), u(140)});
  s.time_dependent = time_dependent;
  return s;
}

TEST(PhysicalResiduals, InputsAreCheckedInOrder) {
  const std::string inputs = " (at semantic.scalar-physical.inputs)";
  PhysicalSubsystem integer_parameter = four_unknowns();
  integer_parameter.parameter_types[0] = integer_type();
  PhysicalSubsystem missing_type = four_unknowns();
  missing_type.unknown_types.pop_back();
  PhysicalSubsystem vector_unknown = four_unknowns();
  vector_unknown.unknown_types[1] = *core::array_value_type(through_type(), 2);

  struct Case {
    const char* name;
    PhysicalSubsystem subsystem;
    std::vector<double> unknowns;
    std::vector<double> parameters;
    double time;
    bool has_time;
    std::string refusal;
  };
  const std::vector<double> four = {1, 2, 3, 4};
  const std::vector<double> one = {0.5};
  const std::vector<Case> cases = {
      {"Integer Parameter type", integer_parameter, four, one, 0, false,
       "error[ZT0001]: physical reference evaluation requires real scalar inputs"},
      {"vector unknown type, before the counts",
       vector_unknown,
       {1},
       one,
       0,
       false,
       "error[ZT0001]: physical reference evaluation requires real scalar inputs"},
      {"three unknown values",
       four_unknowns(),
       {1, 2, 3},
       one,
       0,
       false,
       "error[ZT0502]: scalar physical residual evaluation expects 4/1 unknown/parameter values, "
       "received 3/1" +
           inputs},
      {"time-independent given a finite time", four_unknowns(), four, one, 1.0, true,
       "error[ZT0502]: time-independent scalar physical residual evaluation does not accept "
       "model time" +
           inputs},
      {"time-dependent without time, before a NaN unknown",
       four_unknowns(true),
       {kNaN, 2, 3, 4},
       one,
       0,
       false,
       "error[ZT0502]: time-dependent scalar physical residual evaluation requires model time" +
           inputs},
      {"infinite model time", four_unknowns(true), four, one, kInf, true,
       "error[ZT0505]: model time must be finite" + inputs},
      {"NaN Parameter",
       four_unknowns(),
       four,
       {kNaN},
       0,
       false,
       "error[ZT0505]: scalar physical residual inputs must be finite" + inputs},
      {"type list shorter than the unknowns", missing_type, four, one, 0, false,
       "error[ZT0002]: scalar physical input conversion failed after validation"},
      {"infinite unknown",
       four_unknowns(),
       {1, kInf, 3, 4},
       one,
       0,
       false,
       "error[ZT0505]: scalar physical residual inputs must be finite" + inputs},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure(evaluate_scalar_physical_residuals(c.subsystem, c.unknowns, c.parameters,
                                                         c.time, c.has_time)),
              c.refusal)
        << c.name;
  }
}

TEST(PhysicalResiduals, PathsOfTheBuilders) {
  EXPECT_EQ(core::display_diagnostic(reference_residual_error("m")),
            "error[ZT0802]: m (at evidence.scalar-physical.reference-residual)");
  EXPECT_EQ(core::display_diagnostic(physical_input_value_error("m")),
            "error[ZT0505]: m (at semantic.scalar-physical.inputs)");
}

TEST(PhysicalResiduals, RelationRootsComeBeforeJunctionRoots) {
  const PhysicalSubsystem s = shorted_resistor();
  ASSERT_EQ(s.unknowns, (std::vector<PhysicalUnknown>{Across{u(40)}, Through{u(40)}, Across{u(41)},
                                                      Through{u(41)}}));
  // A40 = 5, T40 = 2, A41 = 3, T41 = 4 and R = 0.5.
  const std::vector<double> unknowns = {5, 2, 3, 4};
  const std::vector<double> parameters = {0.5};
  auto residuals = evaluate_scalar_physical_residuals(s, unknowns, parameters, 0, false);
  ASSERT_TRUE(residuals.has_value()) << failure(residuals);
  // T40 + T41, A40 - A41 - T40 R, then A41 - A40 and T40 + T41.
  EXPECT_EQ(*residuals, (std::vector<double>{6, 1, -2, 6}));
}

TEST(PhysicalResiduals, TimeIsBoundInSeconds) {
  // A40 - P5 * t with P5 a length per time.
  Expr e;
  const auto root = e.sub(across(e, 40), e.mul(e.parameter(5), e.time()));
  PhysicalSubsystem s;
  s.unknowns = {Across{u(40)}};
  s.unknown_types = {across_type()};
  s.parameters = {u(5)};
  s.parameter_types = {real_type(per_time(length()))};
  s.relations.push_back({e.finish({root}), u(140)});
  s.time_dependent = true;
  const std::vector<double> unknowns = {7};
  const std::vector<double> parameters = {3};
  auto residuals = evaluate_scalar_physical_residuals(s, unknowns, parameters, 2.0, true);
  ASSERT_TRUE(residuals.has_value()) << failure(residuals);
  EXPECT_EQ(*residuals, std::vector<double>{1});
}

TEST(PhysicalResiduals, EvaluationFailuresPassThrough) {
  const std::vector<double> unknowns = {1, 2, 3, 4};
  const std::vector<double> parameters = {0.5};
  const auto with_root = [](auto make_root) {
    PhysicalSubsystem s = four_unknowns();
    Expr e;
    const auto root = make_root(e);
    s.junctions.push_back({e.finish({root}), u(50)});
    return s;
  };
  // An Integer residual has no real value; a Field is not an input of the
  // network, so the evaluator finds it unbound.
  const PhysicalSubsystem integer_root = with_root(
      [](Expr& e) { return e.constant(*core::value_literal_from_integer(integer_type(), 3)); });
  const PhysicalSubsystem field_root = with_root([](Expr& e) { return e.field(9); });
  EXPECT_EQ(
      failure(evaluate_scalar_physical_residuals(integer_root, unknowns, parameters, 0, false)),
      "error[ZT0001]: numerical reference execution requires a real scalar value");
  // The junction is evaluated as its Connection's graph.
  EXPECT_EQ(failure(evaluate_scalar_physical_residuals(field_root, unknowns, parameters, 0, false)),
            "error[ZT0502]: no reference-execution value is available for "
            "Field(00000000000000000000000009) (at "
            "semantic.Connection.Connection:0000000000000000000000001J.expression.0)");
}

TEST(PhysicalResiduals, LookupAnswersOnlyBoundSymbols) {
  PhysicalInputs inputs;
  inputs.emplace(schema::ExprSymbol{sym::Across{u(40)}}, real(2.0, length()));
  EXPECT_EQ(lookup_physical_input(inputs, {sym::Across{u(40)}}), real(2.0, length()));
  EXPECT_FALSE(lookup_physical_input(inputs, {sym::Through{u(40)}}).has_value());
  EXPECT_FALSE(lookup_physical_input(inputs, {sym::Time{}}).has_value());
}

// --- Verified solves ---------------------------------------------------------

// The linear system of two_resistors(), written out row by row in residual
// order; columns are the unknowns A40, T40, A41, T41, A42, T42, A43, T43,
// A44, T44, A45, T45.
solver::CanonicalCsrSystem two_resistor_system() {
  using Row = std::vector<std::pair<std::size_t, double>>;
  const std::vector<std::pair<Row, double>> rows = {
      {{{1, 1}, {3, 1}}, 0},             // T40 + T41
      {{{0, 1}, {1, -2}, {2, -1}}, 0},   // A40 - A41 - T40 R1
      {{{4, 1}}, 0},                     // A42
      {{{7, 1}}, 1},                     // T43 - I
      {{{9, 1}, {11, 1}}, 0},            // T44 + T45
      {{{8, 1}, {9, -3}, {10, -1}}, 0},  // A44 - A45 - T44 R2
      {{{0, -1}, {6, 1}}, 0},            // A43 - A40
      {{{1, 1}, {7, 1}}, 0},             // T40 + T43
      {{{2, -1}, {8, 1}}, 0},            // A44 - A41
      {{{3, 1}, {9, 1}}, 0},             // T41 + T44
      {{{4, -1}, {10, 1}}, 0},           // A45 - A42
      {{{5, 1}, {11, 1}}, 0},            // T42 + T45
  };
  solver::CsrArrays arrays{12, 12, {0}, {}, {}, {}};
  for (const auto& [entries, rhs] : rows) {
    for (const auto& [column, value] : entries) {
      arrays.column_indices.push_back(column);
      arrays.values.push_back(value);
    }
    arrays.row_offsets.push_back(arrays.column_indices.size());
    arrays.right_hand_side.push_back(rhs);
  }
  auto system = solver::capture_canonical_csr(std::move(arrays), core::OperatorProperty::General);
  EXPECT_TRUE(system.has_value()) << failure(system);
  return std::move(system).value();
}

RealizedScalarPhysicalNetwork realized_two_resistors() {
  return RealizedScalarPhysicalNetwork{
      two_resistors(), {2.0, 3.0, 1.0}, false, 0.0, two_resistor_system()};
}

// The currents and potentials of the circuit, in unknown order.
const std::vector<double> kExact = {-5, -1, -3, 1, 0, -1, -5, 1, -3, -1, 0, 1};

solver::ExecutionContext context() {
  return solver::ExecutionContext{*solver::new_solver_plan(1e-12, 1e-14)};
}

TEST(SolvePhysicalNetwork, TwoResistorsSolveAndVerify) {
  const RealizedScalarPhysicalNetwork network = realized_two_resistors();
  ASSERT_EQ(network.subsystem.unknowns.size(), 12u);
  const std::vector<double> guess(12, 0.0);
  auto verified = solve_physical_network(network, guess, solver::DenseLuLinearSolver(), context());
  ASSERT_TRUE(verified.has_value()) << failure(verified);
  EXPECT_EQ(verified->unknowns, network.subsystem.unknowns);
  ASSERT_EQ(verified->values.size(), kExact.size());
  for (std::size_t i = 0; i < kExact.size(); ++i)
    EXPECT_NEAR(verified->values[i], kExact[i], 1e-14);
  EXPECT_EQ(verified->report.solver, solver::DenseLuLinearSolver::kId);
  EXPECT_EQ(verified->target, verified->report.residual_target);
  EXPECT_LE(verified->semantic_residual_norm, verified->target);

  const std::vector<double> short_guess(11, 0.0);
  EXPECT_EQ(failure(solve_physical_network(network, short_guess, solver::DenseLuLinearSolver(),
                                           context())),
            "error[ZT0802]: initial guess must match the operator and contain finite values");
}

// Claims convergence for a fixed answer under a fixed acceptance target, as
// a faulty backend might.
class FixedAnswer final : public solver::LinearSolverProvider {
 public:
  FixedAnswer(std::vector<double> answer, double target)
      : answer_(std::move(answer)), target_(target) {}
  std::string_view id() const override { return "test.fixed-answer"; }
  core::Expected<solver::LinearSolution> solve(const solver::LinearProblem&,
                                               const solver::ExecutionContext&) const override {
    solver::LinearSolveReport report;
    report.solver = std::string(id());
    report.completed_iterations = 1;
    report.residual_target = target_;
    return solver::LinearSolution{answer_, report};
  }

 private:
  std::vector<double> answer_;
  double target_;
};

TEST(SolvePhysicalNetwork, TheSemanticResidualHasTheLastWord) {
  const RealizedScalarPhysicalNetwork network = realized_two_resistors();
  const std::vector<double> guess(12, 0.0);
  // A40 one unit off: the residuals A40 - A41 - T40 R1 and A43 - A40 are 1
  // and -1, a norm of sqrt(2).
  std::vector<double> wrong = kExact;
  wrong[0] += 1.0;
  const double norm = std::sqrt(2.0);
  const std::string refused =
      "error[ZT0802]: linear solution passed CSR acceptance but semantic residual "
      "1.4142135623730951 exceeds target ";
  const std::string path = " (at evidence.scalar-physical.reference-residual)";
  const std::vector<std::pair<double, std::string>> cases = {
      {1e-9, refused + "0.000000001" + path},
      {std::nextafter(norm, 0.0), refused + "1.414213562373095" + path},
      {kNaN, refused + "NaN" + path},
      {norm, "ok"},
  };
  for (const auto& [target, outcome] : cases) {
    auto verified = solve_physical_network(network, guess, FixedAnswer(wrong, target), context());
    EXPECT_EQ(failure(verified), outcome) << target;
    if (verified) {
      EXPECT_EQ(verified->semantic_residual_norm, norm);
    }
  }
}

}  // namespace
}  // namespace zentar::sem::testing
