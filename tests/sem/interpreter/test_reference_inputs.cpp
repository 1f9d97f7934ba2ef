// The lookup of symbol values over the state of a reference run.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "program_fixture.hpp"
#include "sem/interpreter/inputs.hpp"

namespace zentar::sem {
namespace {

using namespace testing;
namespace s = schema::symbol;

RawId prt(std::uint64_t n) {
  return id(OntologyKind::Port, n);
}

// Field 1 real state, Field 2 Integer, Parameter 3 = 2.5, Output Port 4 and
// boundary Input Port 5.
SemanticProgram input_program() {
  ProgramBuilder b;
  b.field(1, real_type(), true);
  b.field(2, integer_type());
  b.parameter(3, real(2.5));
  b.signal(4, graph::SignalDirection::Output);
  b.mark_boundary(b.signal(5, graph::SignalDirection::Input));
  auto program = b.admit();
  EXPECT_TRUE(program.has_value()) << (program ? "" : rendered(program.error()).front());
  return std::move(program).value();
}

std::optional<double> number(const std::optional<core::ValueLiteral>& value) {
  if (!value) return std::nullopt;
  const auto quantity = core::literal_real_quantity(*value);
  return quantity ? std::optional<double>(quantity->value) : std::nullopt;
}

TEST(ReferenceInputs, LooksUpEachSymbolKind) {
  const SemanticProgram program = input_program();
  const RealMap previous = {{fld(1), 4.0}};
  const RealMap ports = {{prt(4), 6.0}};
  const ValueMap typed_ports = {{prt(4), real(7.0)}};
  const DerivativeMap rates = {{{fld(1), 1}, real(0.5, per_time({}))}};
  const RawIdMap drivers = {{prt(5), prt(4)}};
  const PortQuantityMap first = {{{PortQuantityKind::Across, 0, u(9)}, 1.0}};
  const PortQuantityMap second = {{{PortQuantityKind::Across, 0, u(9)}, 2.0},
                                  {{PortQuantityKind::Through, 0, u(9)}, 3.0}};

  ReferenceInputContext context;
  context.program = &program;
  context.previous_values = &previous;
  context.real_port_values = &ports;
  context.derivative_values = &rates;
  context.port_quantities = &first;
  context.more_port_quantities = &second;
  context.time = 0.25;

  // Only the previous value is known: it serves Field and Pre alike.
  EXPECT_EQ(number(accepted_input_value({s::Field{u(1)}}, context)), 4.0);
  EXPECT_EQ(number(accepted_input_value({s::Pre{u(1)}}, context)), 4.0);
  EXPECT_EQ(accepted_input_value({s::Next{u(1)}}, context), std::nullopt);
  EXPECT_EQ(number(accepted_input_value({s::Derivative{u(1), 1}}, context)), 0.5);
  EXPECT_EQ(accepted_input_value({s::Derivative{u(1), 2}}, context), std::nullopt);
  EXPECT_EQ(number(accepted_input_value({s::Parameter{u(3)}}, context)), 2.5);
  EXPECT_EQ(number(accepted_input_value({s::Time{}}, context)), 0.25);
  EXPECT_EQ(accepted_input_value({s::Observable{u(1)}}, context), std::nullopt);

  // Without driver entries each Port is read under its own key.
  EXPECT_EQ(number(accepted_input_value({s::Port{u(4)}}, context)), 6.0);
  EXPECT_EQ(accepted_input_value({s::Port{u(5)}}, context), std::nullopt);
  context.signal_drivers = &drivers;
  context.port_values = &typed_ports;
  EXPECT_EQ(number(accepted_input_value({s::Port{u(5)}}, context)),
            7.0);  // the driver's typed value

  EXPECT_EQ(port_quantity_value(PortQuantityKind::Across, u(9), context), 1.0);
  EXPECT_EQ(port_quantity_value(PortQuantityKind::Through, u(9), context), 3.0);
  EXPECT_EQ(port_quantity_value(PortQuantityKind::Through, u(8), context), std::nullopt);
}

TEST(ReferenceInputs, ValuesOfTheStoreAndTheirPrecedence) {
  const SemanticProgram program = input_program();
  ReferenceValues values;
  values.real_field_values[fld(1)] = 1.0;
  values.field_values.emplace(fld(2), *core::value_literal_from_integer(integer_type(), 3));
  values.next_field_values.emplace(fld(1), real(9.0));
  const ReferenceInputContext context = reference_input_context(program, values, nullptr, 0.0);

  EXPECT_EQ(number(accepted_input_value({s::Field{u(1)}}, context)), 1.0);
  EXPECT_EQ(number(accepted_input_value({s::Next{u(1)}}, context)), 9.0);
  EXPECT_EQ(accepted_input_value({s::Field{u(2)}}, context), values.field_values.at(fld(2)));
  // A number the program cannot type as a real scalar is no value.
  values.real_field_values[fld(2)] = 3.0;
  values.field_values.clear();
  EXPECT_EQ(accepted_input_value({s::Field{u(2)}}, context), std::nullopt);
}

TEST(ReferenceInputs, ExactModeOfDirectAssignments) {
  const SemanticProgram program = input_program();
  ReferenceValues values;
  values.real_field_values[fld(1)] = 1.0;
  values.field_values.emplace(fld(2), *core::value_literal_from_integer(integer_type(), 3));
  const ReferenceInputContext context = reference_input_context(program, values, nullptr, 0.0);

  DirectAssignmentInputs exact(DirectInputMode::Exact, context);
  EXPECT_EQ(number(exact.direct_assignment_input_value({s::Parameter{u(3)}})), 2.5);
  EXPECT_TRUE(exact.direct_assignment_input_value({s::Field{u(2)}}).has_value());
  EXPECT_FALSE(exact.missing_input());
  EXPECT_EQ(exact.direct_assignment_input_value({s::Field{u(1)}}), std::nullopt);  // solved
  EXPECT_TRUE(exact.missing_input());

  DirectAssignmentInputs any(DirectInputMode::Any, context);
  EXPECT_EQ(number(any.direct_assignment_input_value({s::Field{u(1)}})), 1.0);
  EXPECT_FALSE(any.missing_input());
  EXPECT_EQ(any.direct_assignment_input_value({s::Port{u(4)}}), std::nullopt);
  EXPECT_TRUE(any.missing_input());
}

TEST(ReferenceInputs, EvaluationThroughTheReferenceSource) {
  const SemanticProgram program = input_program();
  ReferenceValues values;
  values.real_field_values[fld(1)] = 1.5;
  auto provider = std::make_shared<ReferenceInputProvider>(
      reference_input_context(program, values, nullptr, 0.0));

  Expr e;
  e.plus(e.field(1), e.parameter(3));
  const schema::ExprDag sum = e.finish({2});
  const auto result = evaluate_graph_roots(rel(1), sum, reference_value_source(provider));
  ASSERT_TRUE(result.has_value()) << core::display_diagnostic(result.error());
  EXPECT_EQ(core::literal_real_quantity(result->front())->value, 4.0);

  Expr m;
  m.port(4);
  const schema::ExprDag missing = m.finish({0});
  const auto refused = evaluate_graph_roots(rel(1), missing, reference_value_source(provider));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code.text(), "ZT0502");
  EXPECT_EQ(refused.error().message, "no reference-execution value is available for " +
                                         render_kernel_symbol({s::Port{u(4)}}));

  EXPECT_EQ(core::display_diagnostic(input_slot_diagnostic("slot is unbound")),
            "error[ZT0701]: slot is unbound (at operator-ir.input-slots)");
}

}  // namespace
}  // namespace zentar::sem
