#pragma once
// The exact derivatives a property release promises: the first partial of
// its calculus with respect to one input, and the calculus with its closed
// validity interval opened, on whose interior the derivative of a
// one-input table or formula exists. Both build new definitions through the
// pure-calculus builder, so their nodes pass the same checks as authored
// calculus; the input definition is never changed.

#include <cstdint>

#include "core/expected.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema {

// d(result)/d(formal) over the same formals, with result dimension
// dim(result) / dim(formal). ZT0301 refusals: "invalid property formal",
// "property partial requires exact input/output dimensions", and "property
// first partial is unavailable: " with the calculus error's text.
core::Expected<PureOperatorDefinition> property_first_partial(
    const PureOperatorDefinition& definition, std::uint16_t formal);

// The one-formal definition whose root is Require(x >= lower && x <= upper,
// value), x the scalar formal, rebuilt with x > lower && x < upper. Any other
// shape is refused (ZT0301).
core::Expected<PureOperatorDefinition> open_property_validity_interval(
    const PureOperatorDefinition& definition);

}  // namespace zentar::schema
