#pragma once
// Double-precision arithmetic on whole Real and Complex values: channels,
// finite-space coordinates and maps, and small spatial tensors, computed
// component by component. Each result is typed by the kernel's rules before
// anything is computed and built back into an exact literal, which refuses
// non-finite components. Boolean, Enum and Integer values never come here:
// their exact arithmetic belongs to the demand evaluator.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/value_literal.hpp"
#include "schema/kernel/expression/expr_node.hpp"

namespace zentar::sem {

// A value admitted to numeric evaluation, read in place: valid while the
// literal lives. A zero payload reads as 0 + 0i everywhere.
struct NumericView {
  const core::ValueLiteral* literal = nullptr;
  core::FloatingComponents components;

  const core::ValueType& type() const { return literal->value_type; }
  // Scalars broadcast: a value without extents reads component 0 for any i.
  core::ComponentPair broadcast(std::uint64_t index) const;
};

// Codes follow the node kinds they come from.
enum class NumericBinaryOp : std::uint8_t { Add = 0, Sub = 1, Mul = 2, Div = 3, Complex = 4 };

// ZT0001 unless the value is a Real or Complex channel value (every axis a
// channel axis), a finite-space value (Coordinates, Counts or LinearMap
// meaning), or a SpatialCartesian tensor of one to four extents.
core::Expected<NumericView> numeric_view(const core::ValueLiteral& value);

core::Expected<core::ValueLiteral> numeric_binary(NumericBinaryOp operation,
                                                  const core::ValueLiteral& left,
                                                  const core::ValueLiteral& right);

// `node` must be a Neg or a PowI node; its operand is `value`.
core::Expected<core::ValueLiteral> numeric_unary(const schema::ExprNode& node,
                                                 const core::ValueLiteral& value);

// (a + bi) / (c + di), rescaled so that a divisor whose modulus overflows or
// is subnormal still gives a finite quotient. A zero divisor gives
// non-finite parts, which the literal constructors refuse.
core::ComponentPair divide_complex(double a, double b, double c, double d);

// A scalar Real literal; ZT0505 for NaN or infinity.
core::Expected<core::ValueLiteral> real_value_literal(double value,
                                                      const core::DimExponents& dimension);

// The residual vector of evaluated equation sides, given as consecutive
// (left, right) pairs: each left - right in row-major order, the imaginary
// part of a Complex difference right after its real part.
core::Expected<std::vector<double>> equation_side_residuals(std::vector<core::ValueLiteral> values);

// Each value as one real number, in order; the first refusal is returned.
core::Expected<std::vector<double>> real_scalar_values(std::vector<core::ValueLiteral> values);

}  // namespace zentar::sem
