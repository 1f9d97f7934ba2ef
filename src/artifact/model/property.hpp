#pragma once
// Property releases on the wire: one WireProperty per release attached to a
// node of an expression, with its meaning (a constant literal, an analytic
// definition named by digest, or a table carrying its resolved-array
// document). Writing converts a kernel release; reading rebuilds it through
// the kernel's checked constructors and attaches it to its node.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "artifact/model/decoder_limits.hpp"
#include "artifact/model/fields.hpp"
#include "artifact/model/json_names.hpp"
#include "artifact/model/literal.hpp"
#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/property_table.hpp"

namespace zentar::artifact {

// A validity bound as written: numerator and denominator, not necessarily
// reduced.
struct WireRational {
  std::int64_t numerator = 0;
  std::uint64_t denominator = 1;
  friend bool operator==(const WireRational&, const WireRational&) = default;
};

namespace wire_property_meaning {
struct Constant {
  WireValueLiteral value;
  friend bool operator==(const Constant&, const Constant&) = default;
};
struct Analytic {
  std::string definition;  // digest text
  friend bool operator==(const Analytic&, const Analytic&) = default;
};
struct Table {
  std::string definition;  // digest text
  JsonValue array;         // the resolved-array document, held as read
  std::string digest;      // its artifact digest
  core::DimExponents axis_dimension;
  core::DimExponents value_dimension;
  schema::PropertyTableProfile profile =
      schema::PropertyTableProfile::PiecewiseAffineOpenIntervalsV1;
  std::array<WireRational, 2> validity{};
  friend bool operator==(const Table&, const Table&) = default;
};
}  // namespace wire_property_meaning

// Variant index is the declaration order: "constant", "analytic", "table".
using WirePropertyMeaning =
    std::variant<wire_property_meaning::Constant, wire_property_meaning::Analytic,
                 wire_property_meaning::Table>;

struct WireProperty {
  std::uint32_t root = 0;
  std::string contract;
  std::string release;
  std::optional<std::string> composition;
  std::optional<std::array<std::string, 2>> consumer;  // component, requirement
  std::vector<std::string> inputs;
  std::optional<std::string> branch;
  schema::PropertyDerivativeProfile derivatives = schema::PropertyDerivativeProfile::ValueOnly;
  std::string citation;
  std::string license;
  WirePropertyMeaning meaning;
  friend bool operator==(const WireProperty&, const WireProperty&) = default;
};

// --- writing and reading ---------------------------------------------------------

void write_wire(std::string& out, const WireRational& bound);  // [numerator, denominator]
WriteResult write_wire(std::string& out, const WireProperty& property);
WriteResult write_wire_property_meaning(std::string& out, const WirePropertyMeaning& meaning);

ReadResult<WireProperty> read_wire_property(const JsonValue& value);
ReadResult<WirePropertyMeaning> read_wire_property_meaning(const JsonValue& value);

// --- conversions -------------------------------------------------------------------

// The release attached at `occurrence`, as written into an expression
// record. Fails (ZT0901) only through the meaning.
core::Expected<WireProperty> property_to_wire(schema::ExprId occurrence,
                                              const schema::PropertyRelease& release);

// The property's share of an expression's literal component payload.
std::size_t property_literal_component_count(const WireProperty& property);

// The local definition table of an expression reader: its definitions keyed
// by digest text, each already rebuilt and proved.
using WireDefinitionTable = std::map<std::string, schema::PureOperatorDefinition, std::less<>>;

// Rebuilds the release and attaches it to the node the id table gives for
// `root`. ZT0901 refusals; on failure nothing is attached.
core::Expected<void> property_from_wire(const WireProperty& property,
                                        schema::ExprDagBuilder& builder,
                                        std::span<const schema::ExprId> ids,
                                        const WireDefinitionTable& definitions);

}  // namespace zentar::artifact
