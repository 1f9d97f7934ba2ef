#pragma once
// The Ports of a Connection as admission reads them: every Connects target
// must be a Port, and the boundary-physical ones are selected with the entry
// of their boundary Domain. Admission's records stay its own: callers pass a
// lookup of their Port definitions and their table of boundary Domains.

#include <concepts>
#include <optional>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/ontology.hpp"

namespace zentar::sem {

// ZT0302 "Connects target Kind:ULID has no Port definition", on the
// Connection (path "semantic", its kind, "Kind:ULID").
core::Diagnostic connects_target_without_port(const core::RawId& connection,
                                              const core::RawId& target);

// `ports(target)` gives a pointer to the target's Port definition or null.
// Without one, appends the refusal to `diagnostics` and gives null.
template <class Lookup>
auto connects_target_port(const core::RawId& connection, const core::RawId& target,
                          const Lookup& ports, std::vector<core::Diagnostic>& diagnostics)
    -> decltype(ports(target)) {
  auto port = ports(target);
  if (port == nullptr) diagnostics.push_back(connects_target_without_port(connection, target));
  return port;
}

// The Domains a boundary-physical Port is placed by.
struct BoundaryPhysicalPlacement {
  core::RawId connector;
  core::RawId boundary;
};

template <class Entry>
struct BoundaryPhysicalPortEntry {
  core::RawId member;
  core::RawId connector;
  core::RawId boundary;
  const Entry* entry;  // the table's entry for `boundary`, never null
};

// `placement(member)` gives the placement when the member is a
// boundary-physical Port and nothing otherwise; `table` is keyed by boundary
// Domain. Members that are not such Ports, or whose boundary Domain is not
// in the table, give nothing.
template <class Placement, class Table>
requires std::invocable<const Placement&, const core::RawId&>
    std::optional<BoundaryPhysicalPortEntry<typename Table::mapped_type>>
    boundary_physical_port_entry(const core::RawId& member, const Placement& placement,
                                 const Table& table) {
  const std::optional<BoundaryPhysicalPlacement> placed = placement(member);
  if (!placed) return std::nullopt;
  const auto found = table.find(placed->boundary);
  if (found == table.end()) return std::nullopt;
  return BoundaryPhysicalPortEntry<typename Table::mapped_type>{member, placed->connector,
                                                                placed->boundary, &found->second};
}

}  // namespace zentar::sem
