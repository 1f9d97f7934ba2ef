#include "schema/kernel/record.hpp"

#include <string_view>
#include <unordered_set>
#include <utility>

#include "schema/kernel/kernel_diagnostic.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::schema {

namespace {

std::unexpected<core::Diagnostic> refuse(std::string_view message) {
  return std::unexpected(definition_diagnostic(message));
}

// A hash set keeps the duplicate test linear in the member count; the
// answer (the first bad member) does not depend on its iteration order.
bool members_are_unique_identifiers(const std::vector<std::string>& members) {
  std::unordered_set<std::string_view> seen;
  seen.reserve(members.size());
  for (const std::string& name : members) {
    if (name == "_" || !check_identifier_text(name) || !seen.insert(name).second) return false;
  }
  return true;
}

bool is_length(const core::DimExponents& dimension) {
  return dimension == *core::dim_exponents_from_integers({0, 1, 0, 0, 0, 0, 0});
}

}  // namespace

core::Expected<RecordDefinition> new_record_definition(RecordId id,
                                                       std::vector<std::string> members) {
  if (members.empty() || members.size() > kMaxRecordMembers) {
    return refuse("record requires between 1 and 65536 members");
  }
  if (!members_are_unique_identifiers(members)) {
    return refuse("record requires unique non-wildcard identifier members");
  }
  return RecordDefinition{id, std::move(members)};
}

std::expected<ConnectorTypes, ConnectorTypesError> new_connector_types(core::ValueType trace_type,
                                                                       core::ValueType flux_type) {
  if (trace_type.scalar_domain != core::ScalarDomain::Real ||
      flux_type.scalar_domain != core::ScalarDomain::Real) {
    return std::unexpected(ConnectorTypesError::NotReal);
  }
  const auto rescaled = core::value_type_with_dimension(trace_type, flux_type.dimension);
  if (!rescaled || !core::value_types_equal(*rescaled, flux_type)) {
    return std::unexpected(ConnectorTypesError::Mismatch);
  }
  return ConnectorTypes{std::move(trace_type), std::move(flux_type)};
}

std::optional<CartesianBoundary> new_cartesian_boundary(
    const std::vector<CoordinateInterval>& intervals, std::uint64_t axis, BoundarySide side) {
  CartesianBoundary boundary;
  boundary.intervals.reserve(intervals.size());
  for (const CoordinateInterval& interval : intervals) {
    if (!is_length(interval.dimension)) return std::nullopt;
    boundary.intervals.push_back({interval.lower, interval.upper});
  }
  if (axis >= intervals.size()) return std::nullopt;
  boundary.axis_count = intervals.size();
  boundary.axis = axis;
  const CoordinateInterval& chosen = intervals[axis];
  boundary.coordinate = side == BoundarySide::Lower ? chosen.lower : chosen.upper;
  boundary.side = side;
  return boundary;
}

}  // namespace zentar::schema
