#pragma once
// Typing of an Observable: its root's type, reduced by an optional integral
// whose measure follows from the kind of integral and the support of the
// Domain integrated over, must equal the declared value type. Supports name
// their Domains by node identity. Every refusal is one ZT0302 diagnostic
// without details; checks run in a fixed order and the first failure wins.

#include <optional>
#include <utility>
#include <vector>

#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "schema/kernel/expression/observable.hpp"
#include "schema/kernel/typing/expression_type.hpp"

namespace zentar::schema {

using ObservableType = ExpressionType<core::RawId>;
using ObservableSupport = ExpressionSupport<core::RawId>;
using ObservableFactor = CoordinateFactor<core::RawId>;
// (lower, upper).
using LimitTypes = std::pair<ObservableType, ObservableType>;

// `integrand` is the type of the graph's root, `limits` those of the two
// limit nodes; `input` and `integrated` are the admitted supports of the
// reduction's Domains; `output` the support declared for the value.
core::Expected<void> type_observable_integral(const ObservableDefinition& definition,
                                              const ObservableType& integrand,
                                              const std::optional<LimitTypes>& limits,
                                              const std::optional<ObservableSupport>& input,
                                              const std::optional<ObservableSupport>& integrated,
                                              const std::optional<ObservableSupport>& output);

// The integral's type: the integrand's dimension times the measure's, on
// the remaining coordinate factors (a partial integral) or on none.
core::Expected<ObservableType> integral_expression_type(
    ObservableReductionKind kind, const ObservableType& integrand, const ObservableSupport& input,
    const ObservableSupport& integrated, const std::optional<ObservableSupport>& output);

// Explicit limits bound one complete coordinate interval integrated with
// its Cartesian measure, and are lumped real values in the coordinate unit.
core::Expected<void> check_integral_limits(ObservableReductionKind kind,
                                           const ObservableSupport& input,
                                           const ObservableSupport& integrated,
                                           const LimitTypes& limits);

// The coordinate factors of a Coordinates support, or the one length factor
// of a Volume; nonempty, each of at least one axis, identities unique.
core::Expected<std::vector<ObservableFactor>> integration_factors(const ObservableSupport& support);

}  // namespace zentar::schema
