#pragma once
// The kernel's nominal catalogs: enumerations, index sets and finite spaces,
// with the value types and literals their members and indices take.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"

namespace zentar::schema {

// Member tags are unsigned 32-bit positions below this count.
inline constexpr std::size_t kMaxEnumMembers = 65536;

// Built by build_enumeration: 1 to kMaxEnumMembers members, each an
// identifier, no two equal. A member's tag is its position.
struct EnumDefinition {
  core::EnumId id;
  std::vector<std::string> members;
  friend bool operator==(const EnumDefinition&, const EnumDefinition&) = default;
};

// Built by new_index_set: extent at least 1.
struct IndexSetDefinition {
  core::IndexSetId id;
  std::uint32_t extent = 0;
  friend bool operator==(const IndexSetDefinition&, const IndexSetDefinition&) = default;
};

namespace finite_space {
// The basis extent is the number of labels, at least 1.
struct Atomic {
  friend bool operator==(const Atomic&, const Atomic&) = default;
};
// The product of two primal atomic factors; it has no labels of its own.
struct Product {
  core::FiniteBasis left;
  core::FiniteBasis right;
  friend bool operator==(const Product&, const Product&) = default;
};
}  // namespace finite_space

struct FiniteSpaceDefinition {
  core::FiniteSpaceId id;
  std::vector<std::string> labels;  // in basis order
  std::variant<finite_space::Atomic, finite_space::Product> kind;
  friend bool operator==(const FiniteSpaceDefinition&, const FiniteSpaceDefinition&) = default;
};

// ASCII, non-empty, a letter or underscore first, then letters, digits and
// underscores.
bool check_identifier_text(std::string_view text);

// ZT0302 refusals: a member that is not an identifier, repeats an earlier
// one or exceeds the tag bound; no members; member storage refused.
core::Expected<EnumDefinition> build_enumeration(core::EnumId id, std::vector<std::string> members);
core::Expected<EnumDefinition> build_enumeration(core::EnumId id,
                                                 std::span<const std::string_view> members);

// Fails only for a definition that build_enumeration would not have built.
core::ValueTypeResult<core::ValueType> enum_value_type(const EnumDefinition& definition);
// ZT0302 for a tag outside 0 to member count - 1.
core::Expected<core::ValueLiteral> enum_value_literal(const EnumDefinition& definition,
                                                      std::int32_t tag);

// ZT0302 for extent 0.
core::Expected<IndexSetDefinition> new_index_set(core::IndexSetId id, std::uint32_t extent);
// Fails only for a zero extent, which new_index_set never builds.
core::ValueTypeResult<core::ValueType> index_set_value_type(const IndexSetDefinition& index_set);

// ZT0302 refusals, checked in this order: a factor that is not atomic or
// factors of different duality; an extent product beyond 32 bits; dual factors.
core::Expected<FiniteSpaceDefinition> new_product_finite_space(core::FiniteSpaceId id,
                                                               const core::FiniteBasis& left,
                                                               const core::FiniteBasis& right);
// Fails only for a definition that the constructors would not have built.
core::ValueTypeResult<core::FiniteBasis> finite_space_basis(const FiniteSpaceDefinition& space);
core::ValueTypeResult<core::ValueType> finite_space_coordinates_type(
    const FiniteSpaceDefinition& space, core::ScalarDomain domain,
    const core::DimExponents& dimension);

}  // namespace zentar::schema
