#pragma once
// Typing rules of the construction nodes: channel arrays of one or more
// elements, selection of one element by a constant index, and complex
// scalars from a real and an imaginary part. A channel axis is an outer
// array axis, counted by `array_rank`; the extents after it belong to the
// element.

#include <cstdint>
#include <vector>

#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// Elements folded left to right by the additive rule, then one outer axis of
// the element count.
template <class D>
TypingResult<D> type_array(std::vector<ExpressionType<D>> elements);

// The element type of the outer channel axis; `index` must lie inside it.
template <class D>
TypingResult<D> type_index(ExpressionType<D> array, std::uint32_t index);

// Two Real scalars of one dimension make a Complex scalar.
template <class D>
TypingResult<D> type_complex_construction(ExpressionType<D> real, ExpressionType<D> imag);

}  // namespace zentar::schema
