#pragma once
// Forward-mode linearization of a real scalar program: the outputs of a
// kernel graph whose every reachable value is a real scalar, read at one
// point of its input slots. Preparing evaluates the program once at the
// point; each linearization then pushes one seed vector (a tangent per
// input slot) through the program and gives the directional derivative of
// every output. Derivatives are exact to the rules of differentiation; only
// the arithmetic is binary64.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/expected.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/expr_node.hpp"

namespace zentar::ir {

// A program bound to its point. It borrows the graph, which must outlive it.
struct PreparedScalarProgram {
  const schema::ExprDag* graph = nullptr;
  std::vector<schema::ExprId> outputs;
  std::vector<bool> reached;                     // per node: an output depends on it
  std::vector<double> values;                    // per reached node, at the point
  std::vector<std::optional<std::size_t>> slot;  // per Symbol node: its input slot
  std::size_t slot_count = 0;
};

// The input slots of a program: its distinct symbols in node order, among
// the nodes the outputs reach.
std::vector<schema::ExprSymbol> scalar_input_slots(const schema::ExprDag& graph,
                                                   std::span<const schema::ExprId> outputs);

// Binds `slot_values[i]` to `slots[i]` and evaluates the outputs. ZT0001 for
// a reached node outside the linearizable profile (anything but real scalar
// constants, symbols, negation, the four arithmetic operations, integer
// powers and the real unary functions) and for a symbol that is no slot;
// ZT0505 for a non-finite value.
core::Expected<PreparedScalarProgram> linearize_typed_program(
    const schema::ExprDag& graph, std::span<const schema::ExprId> outputs,
    std::span<const schema::ExprSymbol> slots, std::span<const double> slot_values);

// The derivative of every output along `seed` (one entry per slot); ZT0505
// when one is not finite.
core::Expected<std::vector<double>> linearize_scalar_program(const PreparedScalarProgram& program,
                                                             std::span<const double> seed);

}  // namespace zentar::ir
