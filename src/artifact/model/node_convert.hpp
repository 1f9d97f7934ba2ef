#pragma once
// Kernel nodes to and from their wire records. Writing trusts memory and
// converts member by member; reading trusts nothing: every node is held
// against the decoder limits, the ids its definition names are listed for
// the envelope's membership checks, and the node is rebuilt through the
// kernel's checked constructors, the first failing step deciding the one
// reported diagnostic.

#include <cstddef>
#include <vector>

#include "artifact/model/decoder_limits.hpp"
#include "artifact/model/envelope.hpp"
#include "artifact/model/expression.hpp"
#include "artifact/model/graph_records.hpp"
#include "artifact/model/node_definition.hpp"
#include "core/expected.hpp"
#include "graph/kernel_definition.hpp"

namespace zentar::artifact {

// The node's WireId (its own ULID under the wire kind of its kind) with its
// definition. Fails only through a member converter: value types, literals,
// expressions and Domain kinds (ZT0901).
core::Expected<WireNode> kernel_node_to_wire(const graph::KernelDefinition& node);

// Counts and value shapes of the definition under `limits` (record and
// nominal members, coordinate factors, value shapes, literal payloads).
core::Expected<void> check_wire_node_limits(const WireNode& node, const DecoderLimits& limits);

// The ids the definition names, in a fixed order (pointers into `node`).
std::vector<const WireId*> wire_node_references(const WireNode& node);

// The kernel node, its own id read first unless the kind says otherwise;
// every failure is one diagnostic, ZT0901 except an Observable's own
// refusals, which keep ZT0302.
core::Expected<graph::KernelDefinition> kernel_node_from_wire(const WireNode& node);

// The expression services over every expression a definition carries; the
// other kinds give the neutral answer. The literal total also counts the
// value of a "parameter".
core::Expected<std::size_t> expression_literal_component_total(
    const WireNodeDefinition& definition);
core::Expected<PureOperatorCounts> expression_pure_operator_counts(
    const WireNodeDefinition& definition);
core::Expected<void> check_expression_definition_features(const WireNodeDefinition& definition);
core::Expected<void> check_expression_definition_digests(WireNodeDefinition& definition);

}  // namespace zentar::artifact
