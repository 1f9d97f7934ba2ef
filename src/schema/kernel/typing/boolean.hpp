#pragma once
// Typing rules of the predicate and conditional nodes (Not, And, Or, Compare,
// Select, Require) and of two composites the compiler builds from them: the
// choice of one of two operands by an ordering, and a case distinction over
// an Enum value. Conditions must be the plain Boolean type; Boolean, Enum and
// Complex values compare only for equality, and an Integer never compares
// with a Real.

#include <vector>

#include "schema/kernel/pure_operator/definition.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// The operand's type unchanged, support included, when it is a plain Boolean.
template <class D>
TypingResult<D> type_not(ExpressionType<D> operand);

// And and Or alike: two plain Booleans, supports combined additively.
template <class D>
TypingResult<D> type_and_or(ExpressionType<D> left, ExpressionType<D> right);

// Invariant scalars, a dimensionless Integer, Index values only under
// (in)equality of one type, orderings only of two Reals or two Integers.
template <class D>
TypingResult<D> type_comparison(ExpressionType<D> left, Comparison comparison,
                                ExpressionType<D> right);

// Branches of one identical value type; the condition's support joins theirs.
template <class D>
TypingResult<D> type_select(ExpressionType<D> condition, ExpressionType<D> then_value,
                            ExpressionType<D> else_value);

// The value's type on the joint support of condition and value.
template <class D>
TypingResult<D> type_require(ExpressionType<D> condition, ExpressionType<D> value);

// a when a <= b, else b.
template <class D>
TypingResult<D> type_ordered_choice(ExpressionType<D> a, ExpressionType<D> b);

// One of `branches`, chosen by comparing an Enum selector.
template <class D>
TypingResult<D> type_enum_case(ExpressionType<D> selector, std::vector<ExpressionType<D>> branches);

}  // namespace zentar::schema
