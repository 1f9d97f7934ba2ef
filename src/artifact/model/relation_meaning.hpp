#pragma once
// The wire records of a Relation's meaning (condition pairs or a
// conservation Law over node indexes of the Relation's own expression) and
// of a physical quantity (a magnitude with its dimension), with the
// conversions that check them on the way in.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "artifact/model/json_names.hpp"
#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "graph/kernel_definition.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/kernel_definition.hpp"

namespace zentar::artifact {

// The magnitude may be non-finite in memory (it is then written as null);
// quantity_from_wire refuses it.
struct WireQuantity {
  double value = 0.0;
  core::DimExponents dimension;
  friend bool operator==(const WireQuantity&, const WireQuantity&) = default;
};

// Node indexes into the Relation's own expression nodes.
struct WireStorage {
  std::uint32_t value = 0;
  std::uint32_t accumulation = 0;
  friend bool operator==(const WireStorage&, const WireStorage&) = default;
};

namespace wire_relation_meaning {
struct Conditions {
  std::vector<schema::ConditionKind> conditions;
  friend bool operator==(const Conditions&, const Conditions&) = default;
};
struct Conservation {
  std::optional<WireStorage> storage;
  std::uint32_t flux = 0;
  std::uint32_t source = 0;
  friend bool operator==(const Conservation&, const Conservation&) = default;
};
}  // namespace wire_relation_meaning

// Variant index is the declaration order: "conditions" 0, "conservation" 1.
using WireRelationMeaning =
    std::variant<wire_relation_meaning::Conditions, wire_relation_meaning::Conservation>;

// --- writing and reading ---------------------------------------------------------
// Members in declared order, the tag first; the writers cannot fail.

void write_wire(std::string& out, const WireQuantity& quantity);
void write_wire(std::string& out, const WireStorage& storage);
void write_wire_relation_meaning(std::string& out, const WireRelationMeaning& meaning);

ReadResult<WireQuantity> read_wire_quantity(const JsonValue& value);
ReadResult<WireStorage> read_wire_storage(const JsonValue& value);
ReadResult<WireRelationMeaning> read_wire_relation_meaning(const JsonValue& value);

// --- conversions -------------------------------------------------------------------

// The magnitude and dimension unchanged; ZT0901 "wire quantity value must be
// finite" for a NaN or infinite magnitude.
core::Expected<core::DynQuantity> quantity_from_wire(const WireQuantity& quantity);

// Copies the condition list or the Law's terms; checks nothing.
WireRelationMeaning relation_meaning_to_wire(const schema::RelationMeaning& meaning);

// Builds the kernel Relation `node` from its wire meaning, its `initial`
// flag and its already converted expression graph. Every refusal is one
// ZT0901 diagnostic; the kernel builders' refusals keep only their message.
core::Expected<graph::RelationDefinition> relation_meaning_from_wire(
    const schema::RelationId& node, const WireRelationMeaning& meaning, bool initial,
    schema::ExprDag dag);

}  // namespace zentar::artifact
