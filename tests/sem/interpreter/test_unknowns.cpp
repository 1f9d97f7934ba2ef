// Numerical unknowns, the reference value store and the coordinate vector.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "program_fixture.hpp"
#include "sem/interpreter/plan.hpp"
#include "sem/interpreter/unknowns.hpp"

namespace zentar::sem {
namespace {

using namespace testing;
using core::ScalarDomain;

core::ValueType value_type(ScalarDomain domain, std::vector<std::uint32_t> extents = {},
                           std::size_t arrays = 0) {
  auto type = core::new_value_type(domain, {}, std::move(extents), false);
  EXPECT_TRUE(type.has_value());
  type->array_rank = arrays;
  return *type;
}

std::string at_zero(const std::string& message) {
  return "error[ZT0302]: " + message + " (at execution.reference.t=0.00000000000000000)";
}

template <class T>
std::string failure(const core::Expected<T>& result) {
  return result ? std::string("success") : core::display_diagnostic(result.error());
}

// Fields: 1 real scalar state, 2 complex, 3 real 2x3, 4 Boolean, 5 Integer,
// 6 real with one channel-array axis; Port 7 a real output signal.
SemanticProgram store_program() {
  ProgramBuilder b;
  b.field(1, real_type(), true);
  b.field(2, value_type(ScalarDomain::Complex));
  b.field(3, value_type(ScalarDomain::Real, {2, 3}));
  b.field(4, value_type(ScalarDomain::Boolean));
  b.field(5, integer_type());
  b.field(6, value_type(ScalarDomain::Real, {2}, 1));
  b.signal(7, graph::SignalDirection::Output);
  auto program = b.admit();
  EXPECT_TRUE(program.has_value()) << (program ? "" : rendered(program.error()).front());
  return std::move(program).value();
}

RawId prt(std::uint64_t n) {
  return id(OntologyKind::Port, n);
}

TEST(ReferenceGraphPath, WritesTheTimeWithSeventeenDigits) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.5, "t=0.50000000000000000"},
      {0.1, "t=0.10000000000000001"},
      {0.0, "t=0.00000000000000000"},
      {-0.0, "t=-0.00000000000000000"},
      {std::numeric_limits<double>::infinity(), "t=inf"},
      {-std::numeric_limits<double>::infinity(), "t=-inf"},
      {std::nan(""), "t=NaN"},
  };
  for (const auto& [time, text] : cases) {
    EXPECT_EQ(reference_graph_path("continuous-step", time).segments,
              (std::vector<std::string>{"execution", "continuous-step", text}));
  }
}

TEST(NumericalUnknowns, CoordinateCountsByType) {
  EXPECT_EQ(*unknown_coordinate_count(real_type()), 1u);
  EXPECT_EQ(*unknown_coordinate_count(value_type(ScalarDomain::Complex)), 2u);
  EXPECT_EQ(*unknown_coordinate_count(value_type(ScalarDomain::Real, {2, 3})), 6u);
  EXPECT_EQ(*unknown_coordinate_count(value_type(ScalarDomain::Complex, {2, 3})), 12u);
  for (const core::ValueType& discrete : {value_type(ScalarDomain::Boolean), integer_type()}) {
    EXPECT_EQ(failure(unknown_coordinate_count(discrete)),
              at_zero("discrete unknown cannot enter a numerical solve"));
  }
  // Extents the checked constructors refuse, to reach the overflow checks.
  core::ValueType huge = real_type();
  huge.shape.extents = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  EXPECT_EQ(failure(unknown_coordinate_count(huge)),
            at_zero("numerical coordinate cardinality overflows"));
  core::ValueType doubled = value_type(ScalarDomain::Complex);
  doubled.shape.extents = {0xFFFFFFFFu, 0xFFFFFFFFu};
  EXPECT_EQ(failure(unknown_coordinate_count(doubled)),
            at_zero("numerical coordinate cardinality overflows"));
}

TEST(NumericalUnknowns, TypesAndExactness) {
  const SemanticProgram program = store_program();
  EXPECT_EQ(*numerical_unknown_type(unknown::FieldDerivative{fld(1), 1}, program),
            real_type(per_time({})));
  EXPECT_EQ(failure(numerical_unknown_type(unknown::FieldVariable{fld(99)}, program)),
            at_zero("numerical unknown has no exact type"));
  // Derivatives exist only of state Fields.
  EXPECT_FALSE(numerical_unknown_type(unknown::FieldDerivative{fld(3), 1}, program));

  EXPECT_FALSE(is_exact_definition(program, fld(1)));
  EXPECT_FALSE(is_exact_definition(program, fld(2)));
  EXPECT_TRUE(is_exact_definition(program, fld(4)));
  EXPECT_TRUE(is_exact_definition(program, fld(5)));
  EXPECT_FALSE(is_exact_definition(program, fld(6)));  // a kept Field is decided by its domain
  EXPECT_FALSE(is_exact_definition(program, prt(7)));
  EXPECT_FALSE(is_exact_definition(program, fld(99)));
  EXPECT_FALSE(is_exact_symbol(program, {schema::symbol::Observable{u(99)}}));
}

TEST(ReferenceValues, InitialStore) {
  const SemanticProgram program = store_program();
  ReferenceExecutionPlan plan;
  const PortQuantity across{PortQuantityKind::Across, 0, u(8)};
  plan.port_quantities = {across};
  const ReferenceValues values = *initial_reference_values(program, plan);

  EXPECT_EQ(values.real_field_values, (RealMap{{fld(1), 0.0}}));
  ASSERT_EQ(values.field_values.size(), 3u);  // 2, 3 and 6; 4 and 5 are exact
  for (const std::uint64_t n : {2u, 3u, 6u}) {
    const core::ValueLiteral& zero = values.field_values.at(fld(n));
    EXPECT_TRUE(std::holds_alternative<core::payload::Zero>(zero.payload)) << n;
    EXPECT_EQ(zero.value_type,
              find_definition_as<graph::FieldDefinition>(program.definitions, fld(n))->value_type);
  }
  EXPECT_EQ(values.real_port_values, (RealMap{{prt(7), 0.0}}));
  EXPECT_EQ(values.port_quantity_values, (PortQuantityMap{{across, 0.0}}));
  EXPECT_TRUE(values.port_values.empty());
  EXPECT_TRUE(values.next_field_values.empty());
  EXPECT_TRUE(values.derivative_values.empty());
}

TEST(NumericalPoint, UnpacksCoordinatesByKind) {
  const SemanticProgram program = store_program();
  ReferenceValues values = *initial_reference_values(program, {});
  values.derivative_values.emplace(DerivativeKey{fld(1), 2}, real(7.0));

  const std::vector<NumericalUnknown> unknowns = {
      unknown::FieldVariable{fld(1)}, unknown::FieldVariable{fld(2)},
      unknown::FieldVariable{fld(3)}, unknown::FieldDerivative{fld(1), 1},
      unknown::NextField{fld(1)},     unknown::PortVariable{prt(7)}};
  const std::vector<double> x = {1, 2, 3, 10, 11, 12, 13, 14, 15, 4, 5, 6};
  const NumericalPoint point = *numerical_point(program, unknowns, x, values);

  EXPECT_EQ(point.real_field_values, (RealMap{{fld(1), 1.0}}));
  ASSERT_EQ(point.field_values.size(), 2u);
  EXPECT_EQ(*core::literal_floating_component(point.field_values.at(fld(2)), 0),
            (core::ComponentPair{2.0, 3.0}));
  EXPECT_EQ(*core::literal_floating_component(point.field_values.at(fld(3)), 5),
            (core::ComponentPair{15.0, 0.0}));
  ASSERT_EQ(point.derivative_values.size(), 2u);  // the store's order-2 value stays
  EXPECT_EQ(core::literal_real_quantity(point.derivative_values.at({fld(1), 1}))->value, 4.0);
  EXPECT_EQ(point.real_next_field_values, (RealMap{{fld(1), 5.0}}));
  EXPECT_EQ(point.real_port_values, (RealMap{{prt(7), 6.0}}));
}

TEST(NumericalPoint, Refusals) {
  const SemanticProgram program = store_program();
  const ReferenceValues values = *initial_reference_values(program, {});
  using Unknowns = std::vector<NumericalUnknown>;
  struct Case {
    const char* name;
    Unknowns unknowns;
    std::vector<double> x;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {}, "success"},
      {"foreign on empty", {}, {1.0}, at_zero("numerical point contains foreign coordinates")},
      {"short",
       {unknown::FieldVariable{fld(2)}},
       {1.0},
       at_zero("numerical point omits an unknown component")},
      {"long",
       {unknown::FieldVariable{fld(1)}},
       {1.0, 2.0},
       at_zero("numerical point contains foreign coordinates")},
      {"discrete",
       {unknown::FieldVariable{fld(5)}},
       {1.0},
       at_zero("discrete unknown cannot enter a numerical solve")},
      {"untyped",
       {unknown::FieldVariable{fld(99)}},
       {1.0},
       at_zero("numerical unknown has no exact type")},
      {"not finite",
       {unknown::FieldVariable{fld(1)}},
       {std::nan("")},
       at_zero("numerical unknown does not match its exact type")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure(numerical_point(program, c.unknowns, c.x, values)), c.expected) << c.name;
  }
}

TEST(ReferenceValues, CommitWritesThePointAndLeavesTheStoreOnFailure) {
  const SemanticProgram program = store_program();
  ReferenceValues values = *initial_reference_values(program, {});
  values.real_field_values[fld(3)] = 9.0;  // a stale scalar entry of the vector Field
  values.derivative_values.emplace(DerivativeKey{fld(1), 2}, real(7.0));

  const ReferenceValues before = values;
  const std::vector<NumericalUnknown> bad = {unknown::FieldVariable{fld(1)}};
  EXPECT_FALSE(commit_numerical_point(program, bad, std::vector<double>{1.0, 2.0}, values));
  EXPECT_EQ(values, before);

  const std::vector<NumericalUnknown> unknowns = {
      unknown::FieldVariable{fld(1)}, unknown::FieldVariable{fld(3)}, unknown::NextField{fld(1)},
      unknown::FieldDerivative{fld(1), 1}, unknown::PortVariable{prt(7)}};
  const std::vector<double> x = {1, 10, 11, 12, 13, 14, 15, 5, 4, 6};
  ASSERT_TRUE(commit_numerical_point(program, unknowns, x, values));
  EXPECT_EQ(values.real_field_values, (RealMap{{fld(1), 5.0}}));  // the next value wins
  EXPECT_EQ(*core::literal_floating_component(values.field_values.at(fld(3)), 0),
            (core::ComponentPair{10.0, 0.0}));
  EXPECT_EQ(values.derivative_values.size(), 2u);
  EXPECT_EQ(values.real_port_values, (RealMap{{prt(7), 6.0}}));
  EXPECT_EQ(*current_unknown_value(unknown::FieldDerivative{fld(1), 1}, values), 4.0);
  EXPECT_EQ(*current_unknown_value(unknown::NextField{fld(1)}, values), 5.0);
}

TEST(ReferenceValues, OverlayAndCurrentValues) {
  const SemanticProgram program = store_program();
  ReferenceValues values = *initial_reference_values(program, {});
  values.real_field_values[fld(99)] = 3.0;
  const std::vector<NumericalUnknown> unknowns = {unknown::FieldVariable{fld(1)},
                                                  unknown::FieldVariable{fld(2)}};
  const NumericalPoint point =
      *numerical_point(program, unknowns, std::vector<double>{8, 1, 2}, values);
  const ReferenceValues overlaid = overlay_values(point, values);
  // The real Field values are the point's, whole; the rest is the store's.
  EXPECT_EQ(overlaid.real_field_values, (RealMap{{fld(1), 8.0}}));
  EXPECT_EQ(*core::literal_floating_component(overlaid.field_values.at(fld(2)), 0),
            (core::ComponentPair{1.0, 2.0}));
  EXPECT_EQ(overlaid.field_values.count(fld(3)), 1u);
  EXPECT_EQ(overlaid.real_port_values, values.real_port_values);

  EXPECT_EQ(*current_unknown_value(unknown::FieldVariable{fld(1)}, overlaid), 8.0);
  EXPECT_EQ(*current_unknown_value(unknown::PortVariable{prt(70)}, overlaid), 0.0);
  EXPECT_EQ(*current_unknown_value(unknown::PortQuantityValue{{PortQuantityKind::Across, 0, u(8)}},
                                   overlaid),
            0.0);
  EXPECT_EQ(*current_unknown_value(unknown::FieldDerivative{fld(1), 1}, overlaid), 0.0);
  EXPECT_EQ(failure(current_unknown_value(unknown::FieldVariable{fld(2)}, overlaid)),
            "error[ZT0002]: solved Field has no real scalar value in the store");
}

}  // namespace
}  // namespace zentar::sem
