#pragma once
// Small fixtures shared by the value literal tests: types to build literals
// of, and a text rendering of results so that tables compare one string.

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value_literal.hpp"
#include "core/value_type.hpp"

namespace zentar::core::testing {

inline DimExponents dim_of(std::int32_t mass, std::int32_t length, std::int32_t time,
                           std::int32_t current = 0) {
  DimExponents dim;
  dim.values[0] = {mass, 1};
  dim.values[1] = {length, 1};
  dim.values[2] = {time, 1};
  dim.values[3] = {current, 1};
  return dim;
}
inline DimExponents metres() {
  return dim_of(0, 1, 0);
}
inline DimExponents seconds() {
  return dim_of(0, 0, 1);
}
inline DimExponents volts() {
  return dim_of(1, 2, -3, -1);
}

inline ValueType shaped(ScalarDomain domain, std::vector<std::uint32_t> extents = {},
                        DimExponents dim = {}, bool spatial = false) {
  return new_value_type(domain, dim, std::move(extents), spatial).value();
}
inline ValueType real_type(std::vector<std::uint32_t> extents = {}, DimExponents dim = {}) {
  return shaped(ScalarDomain::Real, std::move(extents), dim);
}
inline ValueType complex_type(std::vector<std::uint32_t> extents = {}) {
  return shaped(ScalarDomain::Complex, std::move(extents));
}
inline ValueType integer_type(std::vector<std::uint32_t> extents = {}) {
  return shaped(ScalarDomain::Integer, std::move(extents));
}

inline FiniteSpaceId space_id(std::uint64_t n) {
  return FiniteSpaceId{Ulid{1, n}};
}

inline ValueType index_type(std::uint32_t extent, std::uint64_t set = 1) {
  ValueType type = plain_integer_type();
  type.meaning = meaning::Index{IndexSetId{Ulid{2, set}}, extent};
  return type;
}
inline ValueType counts_type(std::uint32_t count, std::uint64_t space = 1) {
  return counts_value_type(space_id(space), count).value();
}
inline ValueType integer_coordinates_type(std::uint32_t extent, std::uint64_t space = 1) {
  const FiniteBasis basis{space_id(space), extent, false, std::nullopt};
  return coordinates_value_type(basis, ScalarDomain::Integer, {}).value();
}
inline ValueType enum_type(std::uint32_t members, std::uint64_t definition = 1) {
  ValueType type;
  type.scalar_domain = ScalarDomain::Enum;
  type.meaning = meaning::Enum{EnumId{Ulid{3, definition}}, members};
  return type;
}

inline std::string_view error_name(ValueLiteralError error) {
  static constexpr std::array<std::string_view, 10> kNames = {
      "ScalarDomain", "NominalRange", "IntegerOverflow", "ZeroDivisor",     "IntegerConversion",
      "NonFinite",    "NonzeroShape", "ComponentCount",  "ImaginaryInReal", "Allocation"};
  return kNames.at(static_cast<std::size_t>(error));
}

// "Zero", "Components[(1.5,0),(0,-0)]", "Integers[1,2]", "Enum(2)",
// "Boolean(true)", or "error Name". Negative zeros show as "-0".
inline std::string show(const LiteralPayload& payload) {
  if (std::holds_alternative<payload::Zero>(payload)) return "Zero";
  if (const auto* b = std::get_if<payload::Boolean>(&payload)) {
    return fmt::format("Boolean({})", b->value);
  }
  if (const auto* e = std::get_if<payload::Enum>(&payload)) return fmt::format("Enum({})", e->tag);
  std::string out;
  if (const auto* c = std::get_if<payload::Components>(&payload)) {
    out = "Components[";
    for (const auto& [re, im] : c->pairs) out += fmt::format("({},{}),", re, im);
  } else {
    out = "Integers[";
    for (std::int64_t v : std::get<payload::Integers>(payload).values) out += fmt::format("{},", v);
  }
  if (out.back() == ',') out.pop_back();
  return out + "]";
}
inline std::string show(const LiteralResult<ValueLiteral>& result) {
  if (!result) return fmt::format("error {}", error_name(result.error()));
  return show(result->payload);
}

inline ValueLiteral real(double x, DimExponents dim = {}) {
  return value_literal_from_real(plain_real_type(dim), x).value();
}
inline ValueLiteral integer(std::int64_t n) {
  return value_literal_from_integer(plain_integer_type(), n).value();
}

}  // namespace zentar::core::testing
