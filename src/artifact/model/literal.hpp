#pragma once
// The wire form of a typed value: its value type and a compact canonical
// payload ("zero", "enum", "boolean", "dense", "integer"), with its writer,
// strict reader, decoder-limit check and the checked conversions to and from
// the kernel's ValueLiteral.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "artifact/model/json_names.hpp"
#include "artifact/model/value_type.hpp"
#include "core/expected.hpp"
#include "core/value_literal.hpp"
#include "core/variant.hpp"

namespace zentar::artifact {

namespace wire_components {
struct Zero {
  friend bool operator==(const Zero&, const Zero&) = default;
};
struct Enum {
  std::uint32_t tag = 0;
  friend bool operator==(const Enum&, const Enum&) = default;
};
struct Boolean {
  bool value = false;
  friend bool operator==(const Boolean&, const Boolean&) = default;
};
// (re, im) per component; a Real component has im 0.
struct Dense {
  std::vector<std::pair<double, double>> values;
  friend bool operator==(const Dense&, const Dense&) = default;
};
struct Integer {
  std::vector<std::int64_t> values;
  friend bool operator==(const Integer&, const Integer&) = default;
};
}  // namespace wire_components

// Variant index is the declaration order: "zero", "enum", "boolean",
// "dense", "integer".
using WireComponents =
    core::Variant<wire_components::Zero, wire_components::Enum, wire_components::Boolean,
                  wire_components::Dense, wire_components::Integer>;

struct WireValueLiteral {
  WireValueType value_type;
  WireComponents components;
  friend bool operator==(const WireValueLiteral&, const WireValueLiteral&) = default;
};

// --- Writing and reading -----------------------------------------------------

void write_wire(std::string& out, const WireComponents& components);
void write_wire(std::string& out, const WireValueLiteral& literal);

ReadResult<WireComponents> read_wire_components(const JsonValue& value);
ReadResult<WireValueLiteral> read_wire_value_literal(const JsonValue& value);

// --- Limits ------------------------------------------------------------------

// The payload entries counted against the literal component limit: 1 for
// "enum" and "boolean", the number of values for "dense" and "integer", 0
// for "zero".
std::size_t wire_literal_component_count(const WireValueLiteral& literal);

// The value shape of the type, then the payload count against the literal
// component limit ("literal component payload count N exceeds decoder
// limit L").
core::Expected<void> check_wire_literal_limits(const WireValueLiteral& literal,
                                               const DecoderLimits& limits);

// --- Conversion --------------------------------------------------------------
// Every failure is ZT0901 without details.

core::Expected<WireValueLiteral> value_literal_to_wire(const core::ValueLiteral& literal);
// Refuses every non-canonical payload (an all-zero "dense" or "integer", a
// -0.0 or non-finite part) rather than normalising it.
core::Expected<core::ValueLiteral> value_literal_from_wire(WireValueLiteral wire);

}  // namespace zentar::artifact

// Copy, move, destruction and == of these kinds are compiled once, in
// fields.cpp.
namespace zentar {
extern template class core::Variant<
    artifact::wire_components::Zero, artifact::wire_components::Enum,
    artifact::wire_components::Boolean, artifact::wire_components::Dense,
    artifact::wire_components::Integer>;
}  // namespace zentar
