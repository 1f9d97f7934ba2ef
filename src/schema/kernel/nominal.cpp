#include "schema/kernel/nominal.hpp"

#include <new>
#include <optional>
#include <unordered_set>
#include <utility>

namespace zentar::schema {

namespace {

using core::ValueTypeError;

constexpr std::string_view kEnumMemberMessage =
    "enum requires unique identifier members within the tag bound";
constexpr std::string_view kEnumEmptyMessage = "enum requires at least one member";
constexpr std::string_view kEnumAllocationMessage = "enum member allocation failed";

std::unexpected<core::Diagnostic> refuse(std::string_view message) {
  return std::unexpected(core::new_error_diagnostic("ZT0302", message));
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The refusal message for a member list, or nothing when every member is
// acceptable. Every failure of an individual member has the same message,
// so the checks need not run in member order; the count bound goes first so
// that an oversized list is not hashed.
template <class Text>
std::optional<std::string_view> enum_members_refusal(std::span<const Text> members) {
  if (members.size() > kMaxEnumMembers) return kEnumMemberMessage;
  try {
    std::unordered_set<std::string_view> seen;
    seen.reserve(members.size());
    for (const Text& member : members) {
      const std::string_view name(member);
      if (!check_identifier_text(name) || !seen.insert(name).second) return kEnumMemberMessage;
    }
  } catch (const std::bad_alloc&) {
    return kEnumAllocationMessage;
  }
  if (members.empty()) return kEnumEmptyMessage;
  return std::nullopt;
}

}  // namespace

bool check_identifier_text(std::string_view text) {
  if (text.empty() || !(is_letter(text.front()) || text.front() == '_')) return false;
  for (char c : text.substr(1)) {
    if (!is_letter(c) && !is_digit(c) && c != '_') return false;
  }
  return true;
}

core::Expected<EnumDefinition> build_enumeration(core::EnumId id,
                                                 std::vector<std::string> members) {
  if (auto refusal = enum_members_refusal(std::span<const std::string>(members))) {
    return refuse(*refusal);
  }
  return EnumDefinition{id, std::move(members)};
}

core::Expected<EnumDefinition> build_enumeration(core::EnumId id,
                                                 std::span<const std::string_view> members) {
  if (auto refusal = enum_members_refusal(members)) return refuse(*refusal);
  EnumDefinition definition{id, {}};
  try {
    definition.members.reserve(members.size());
    for (std::string_view member : members) definition.members.emplace_back(member);
  } catch (const std::bad_alloc&) {
    return refuse(kEnumAllocationMessage);
  }
  return definition;
}

core::ValueTypeResult<core::ValueType> enum_value_type(const EnumDefinition& definition) {
  const std::size_t members = definition.members.size();
  if (members < 1 || members > kMaxEnumMembers) {
    return std::unexpected(ValueTypeError::EnumType);
  }
  core::ValueType type;
  type.scalar_domain = core::ScalarDomain::Enum;
  type.dimension = core::DimExponents::dimensionless();
  type.frame = core::ValueFrame::Invariant;
  type.array_rank = 0;
  type.meaning = core::meaning::Enum{definition.id, static_cast<std::uint32_t>(members)};
  return type;
}

core::Expected<core::ValueLiteral> enum_value_literal(const EnumDefinition& definition,
                                                      std::int32_t tag) {
  core::ValueTypeResult<core::ValueType> type = enum_value_type(definition);
  if (!type) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0002", core::value_type_error_text(type.error())));
  }
  if (tag < 0) return refuse("enum member tag is outside its declaration");
  core::LiteralResult<core::ValueLiteral> literal =
      core::value_literal_from_enum(std::move(*type), static_cast<std::uint32_t>(tag));
  if (!literal) return refuse("enum member tag is outside its declaration");
  return std::move(*literal);
}

core::Expected<IndexSetDefinition> new_index_set(core::IndexSetId id, std::uint32_t extent) {
  if (extent == 0) return refuse("index set extent must be positive");
  return IndexSetDefinition{id, extent};
}

core::ValueTypeResult<core::ValueType> index_set_value_type(const IndexSetDefinition& index_set) {
  if (index_set.extent == 0) return std::unexpected(ValueTypeError::ArrayExtent);
  core::ValueType type = core::plain_integer_type();
  type.meaning = core::meaning::Index{index_set.id, index_set.extent};
  return type;
}

core::Expected<FiniteSpaceDefinition> new_product_finite_space(core::FiniteSpaceId id,
                                                               const core::FiniteBasis& left,
                                                               const core::FiniteBasis& right) {
  if (left.second || right.second || left.dual != right.dual) {
    return refuse(
        "finite coordinates and maps require admitted scalar domains and explicit basis axes");
  }
  const std::uint64_t product = std::uint64_t{left.extent} * right.extent;
  if (product > UINT32_MAX) return refuse("mathematical component count is not representable");
  if (left.dual) return refuse("product declarations require primal atomic factors");
  return FiniteSpaceDefinition{id, {}, finite_space::Product{left, right}};
}

core::ValueTypeResult<core::FiniteBasis> finite_space_basis(const FiniteSpaceDefinition& space) {
  if (const auto* product = std::get_if<finite_space::Product>(&space.kind)) {
    const core::FiniteBasis& left = product->left;
    const core::FiniteBasis& right = product->right;
    if (left.second || right.second || left.dual != right.dual) {
      return std::unexpected(ValueTypeError::FiniteSpaceType);
    }
    if (std::uint64_t{left.extent} * right.extent > UINT32_MAX) {
      return std::unexpected(ValueTypeError::ComponentCountOverflow);
    }
    return core::FiniteBasis{left.space, left.extent, left.dual,
                             core::FiniteFactor{right.space, right.extent}};
  }
  if (space.labels.empty()) return std::unexpected(ValueTypeError::ArrayExtent);
  if (space.labels.size() > UINT32_MAX) {
    return std::unexpected(ValueTypeError::ComponentCountOverflow);
  }
  return core::FiniteBasis{space.id, static_cast<std::uint32_t>(space.labels.size()), false,
                           std::nullopt};
}

core::ValueTypeResult<core::ValueType> finite_space_coordinates_type(
    const FiniteSpaceDefinition& space, core::ScalarDomain domain,
    const core::DimExponents& dimension) {
  core::ValueTypeResult<core::FiniteBasis> basis = finite_space_basis(space);
  if (!basis) return std::unexpected(basis.error());
  return core::coordinates_value_type(*basis, domain, dimension);
}

}  // namespace zentar::schema
