#include "sem/program/geometry_admission.hpp"

#include <fmt/format.h>

#include <set>
#include <utility>
#include <variant>

#include "sem/program/connections.hpp"
#include "sem/program/diagnostics.hpp"

namespace zentar::sem {

namespace {

using core::Diagnostic;
using core::OntologyKind;
using core::RawId;
using graph::EdgeKind;
using graph::RawIdSet;
namespace kind = schema::domain_kind;

std::string artifact_digest_hex(const core::Sha256Digest& digest) {
  return core::hex_lower(digest);
}

std::string quoted(std::string_view name) {
  return fmt::format("`{}`", name);
}

core::DimExponents length_dimension() {
  core::DimExponents length;
  length.values[1] = core::DimRatio{1, 1};
  return length;
}

// A canonical artifact always has finite ordered bounds; a hand-made one
// without them gives a region that is simply not Cartesian.
std::optional<std::vector<schema::CoordinateInterval>> canonical_cartesian_region_bounds(
    const std::vector<std::pair<double, double>>& bounds) {
  std::vector<schema::CoordinateInterval> intervals;
  for (const auto& [lower, upper] : bounds) {
    auto interval = schema::new_coordinate_interval(core::DynQuantity{lower, length_dimension()},
                                                    core::DynQuantity{upper, length_dimension()});
    if (!interval) return std::nullopt;
    intervals.push_back(*interval);
  }
  return intervals;
}

const GeometryDocument* find_document(const GeometryBundle& bundle,
                                      const core::Sha256Digest& digest) {
  for (const GeometryDocument* document : bundle) {
    if (document->digest == digest) return document;
  }
  return nullptr;
}

class GeometryPasses {
 public:
  GeometryPasses(const GeometryInputs& inputs, const GeometryBundle& bundle,
                 SemanticProgram& program, std::vector<Diagnostic>& diagnostics)
      : in_(inputs), bundle_(bundle), program_(program), diagnostics_(diagnostics) {}

  GeometryFacts run() {
    // Regions first: a boundary is admitted against its admitted parent,
    // whatever their identity order.
    for (const auto& [id, definition] : in_.definitions) {
      const auto* domain = std::get_if<schema::DomainDefinition>(definition.get());
      if (domain == nullptr || in_.failed_domains.contains(id)) continue;
      if (const auto* region = std::get_if<kind::GeometryRegion>(&domain->kind)) {
        admit_region(id, *region);
      }
    }
    for (const auto& [id, definition] : in_.definitions) {
      const auto* domain = std::get_if<schema::DomainDefinition>(definition.get());
      if (domain == nullptr || in_.failed_domains.contains(id)) continue;
      if (const auto* boundary = std::get_if<kind::GeometryBoundary>(&domain->kind)) {
        admit_boundary(id, *boundary);
      }
    }
    for (auto& [id, failure] : domain_failures_) diagnostics_.push_back(std::move(failure));
    for (auto& [id, support] : supports_) program_.domain_supports.insert_or_assign(id, support);
    for (auto& [id, intervals] : bounds_) program_.cartesian_bounds.insert_or_assign(id, intervals);
    for (const GeometryDocument* document : bundle_) {
      if (document->definition)
        program_.geometry_artifacts.emplace(document->digest, *document->definition);
    }
    for (const auto& [id, definition] : in_.definitions) {
      if (std::holds_alternative<graph::ConnectionDefinition>(*definition)) admit_connection(id);
    }
    return std::move(facts_);
  }

 private:
  void fail(const RawId& node, std::string message) {
    diagnostics_.push_back(semantic_node_error(node, message));
  }
  // Domain failures are reported in identity order, although regions are
  // admitted before the boundaries that need them.
  void fail_domain(const RawId& domain, std::string message) {
    domain_failures_.emplace(domain, semantic_node_error(domain, message));
  }

  void admit_region(const RawId& id, const kind::GeometryRegion& region) {
    const GeometryDocument* document = find_document(bundle_, region.geometry);
    if (document == nullptr) return;
    const std::uint64_t d = geometry_document_dimension(*document);
    if (d == 0) {
      fail_domain(id, fmt::format("geometry region requires equal positive ambient and topological "
                                  "dimensions, found {} and {}",
                                  d, d));
      return;
    }
    const GeometryEntitySet* set = find_entity_set(*document, region.entity_set);
    if (set == nullptr) {
      fail_domain(
          id, fmt::format("geometry region entity set {} is absent from its referenced artifact",
                          quoted(region.entity_set)));
      return;
    }
    if (set->dimension != d) {
      fail_domain(id, fmt::format("geometry region entity set {} has dimension {}, expected {}",
                                  quoted(region.entity_set), set->dimension, d));
      return;
    }
    supports_.emplace(id, DomainSupport{schema::support::Volume<RawId>{id, d}});
    if (set->cartesian_bounds) {
      if (auto intervals = canonical_cartesian_region_bounds(*set->cartesian_bounds)) {
        bounds_.emplace(id, std::move(*intervals));
        facts_.cartesian_regions.insert(id);
      }
    }
  }

  void admit_boundary(const RawId& id, const kind::GeometryBoundary& boundary) {
    const RawIdSet parents = edge_targets(in_.edges, id, EdgeKind::BoundaryOf);
    // The spatial rules admitted exactly one GeometryRegion parent; a parent
    // that failed its own rules leaves nothing to admit against.
    if (parents.size() != 1) return;
    const RawId parent = *parents.begin();
    if (in_.failed_domains.contains(parent) || !supports_.contains(parent)) return;
    const schema::DomainDefinition* domain = find_domain(in_.definitions, parent.ulid);
    const auto* region =
        domain == nullptr ? nullptr : std::get_if<kind::GeometryRegion>(&domain->kind);
    if (region == nullptr) return;
    const GeometryDocument* document = find_document(bundle_, region->geometry);
    if (document == nullptr) return;
    const std::uint64_t d = geometry_document_dimension(*document);
    const GeometryEntitySet* set = find_entity_set(*document, boundary.entity_set);
    if (set == nullptr) {
      fail_domain(id,
                  fmt::format("geometry boundary entity set {} is absent from its parent artifact",
                              quoted(boundary.entity_set)));
      return;
    }
    if (set->dimension != d - 1) {
      fail_domain(id, fmt::format("geometry boundary entity set {} has dimension {}, expected {}",
                                  quoted(boundary.entity_set), set->dimension, d - 1));
      return;
    }
    const GeometryEntitySet* region_set = find_entity_set(*document, region->entity_set);
    const bool planar_single =
        d == 2 && document->definition.has_value() && region_set != nullptr && set->members == 1 &&
        region_set->members == 1 && is_geometry_boundary_of(*document, set->name, region_set->name);
    if (exact_boundary_normal(*document, set->name, region->entity_set) || planar_single) {
      facts_.affine_boundaries.insert(id);
    }
    supports_.emplace(id, DomainSupport{schema::support::Boundary<RawId>{id, parent, d}});
    facts_.boundaries.emplace(
        id, GeometryBoundaryRecord{document->digest, set->name, region->entity_set, parent, d});
  }

  // The Port of a geometry boundary with its face, when the boundary has an
  // exact axis normal on a box-shaped parent.
  std::optional<AdmittedBoundaryPort> geometry_port(const graph::port_payload::BoundaryPhysical& p,
                                                    const GeometryBoundaryRecord& record) const {
    const GeometryDocument* document = find_document(bundle_, record.digest);
    if (document == nullptr) return std::nullopt;
    const auto normal = exact_boundary_normal(*document, record.boundary, record.region);
    const auto intervals = program_.cartesian_bounds.find(record.parent);
    if (!normal || intervals == program_.cartesian_bounds.end()) return std::nullopt;
    auto face = schema::new_cartesian_boundary(intervals->second, normal->axis, normal->side);
    if (!face) return std::nullopt;
    return AdmittedBoundaryPort{RawId{OntologyKind::Domain, p.connector},
                                RawId{OntologyKind::Domain, p.boundary}, record.parent,
                                std::move(*face)};
  }

  bool connector_fits(const graph::port_payload::BoundaryPhysical& port,
                      std::uint64_t dimensions) const {
    const schema::DomainDefinition* connector = find_domain(in_.definitions, port.connector);
    const auto* physical =
        connector == nullptr ? nullptr : std::get_if<kind::BoundaryPhysical>(&connector->kind);
    if (physical == nullptr) return false;
    const core::ValueType& value = physical->trace_type;
    if (value.frame != core::ValueFrame::SpatialCartesian) return true;
    const auto& extents = value.extents();
    for (std::size_t i = value.array_rank; i < extents.size(); ++i) {
      if (extents[i] != dimensions) return false;
    }
    return true;
  }

  void admit_connection(const RawId& connection) {
    const auto* definition =
        find_definition_as<graph::ConnectionDefinition>(in_.definitions, connection);
    const RawIdSet members = edge_targets(in_.edges, connection, EdgeKind::Connects);
    std::vector<std::pair<RawId, const graph::port_payload::BoundaryPhysical*>> ports;
    for (const RawId& member : members) {
      const auto* port = find_definition_as<graph::PortDefinition>(in_.definitions, member);
      const auto* payload =
          port == nullptr ? nullptr
                          : std::get_if<graph::port_payload::BoundaryPhysical>(&port->payload);
      if (payload != nullptr &&
          facts_.boundaries.contains(RawId{OntologyKind::Domain, payload->boundary})) {
        ports.emplace_back(member, payload);
      }
    }
    if (ports.empty()) return;
    if (auto interface = geometry_interface(*definition, members, ports)) {
      program_.geometry_connections.emplace(connection, std::move(*interface));
      for (const auto& port : ports) facts_.admitted_ports.insert(port.first);
      return;
    }
    fail(connection,
         "geometry boundary-physical Connection requires the exact opposite-parent interface of "
         "one Geometry or an exact same-support primitive pair, or an explicit spatial-periodic "
         "pair of opposite primitive faces on one exact parent");
  }

  std::optional<GeometryInterface> geometry_interface(
      const graph::ConnectionDefinition& connection, const RawIdSet& members,
      const std::vector<std::pair<RawId, const graph::port_payload::BoundaryPhysical*>>& ports)
      const {
    if (ports.size() != 2 || members.size() != 2) return std::nullopt;
    const bool conserving =
        std::holds_alternative<graph::connection_semantics::Conserving>(connection.semantics);
    const bool periodic =
        std::holds_alternative<graph::connection_semantics::SpatialPeriodic>(connection.semantics);
    if (!conserving && !periodic) return std::nullopt;
    const GeometryBoundaryRecord& a =
        facts_.boundaries.at(RawId{OntologyKind::Domain, ports[0].second->boundary});
    const GeometryBoundaryRecord& b =
        facts_.boundaries.at(RawId{OntologyKind::Domain, ports[1].second->boundary});
    if (a.digest != b.digest || !connector_fits(*ports[0].second, a.dimensions)) {
      return std::nullopt;
    }
    GeometryInterface interface;
    interface.dimensions = a.dimensions;
    if (conserving && !(a.parent == b.parent)) {
      const GeometryDocument* document = find_document(bundle_, a.digest);
      if (document == nullptr || !is_opposite_parent_interface(*document, {a.boundary, a.region},
                                                               {b.boundary, b.region})) {
        return std::nullopt;
      }
      return interface;
    }
    auto first = geometry_port(*ports[0].second, a);
    auto second = geometry_port(*ports[1].second, b);
    if (!first || !second) return std::nullopt;
    const std::vector<AdmittedBoundaryPort> faces{std::move(*first), std::move(*second)};
    if (conserving) {
      if (classify_coincident_ports(faces)) return std::nullopt;
      return interface;
    }
    auto pair = analyze_periodic_pair(faces);
    if (!pair) return std::nullopt;
    interface.lower_port = ports[faces[0].face.side == schema::BoundarySide::Lower ? 0 : 1].first;
    interface.chart = std::move(*pair);
    return interface;
  }

  const GeometryInputs& in_;
  const GeometryBundle& bundle_;
  SemanticProgram& program_;
  std::vector<Diagnostic>& diagnostics_;
  std::map<RawId, Diagnostic, graph::RawIdOrder> domain_failures_;
  DomainSupports supports_;
  CartesianBounds bounds_;
  GeometryFacts facts_;
};

}  // namespace

std::vector<Diagnostic> check_geometry_bundle_closure(const DefinitionMap& definitions,
                                                      const GeometryBundle& bundle) {
  std::map<core::Sha256Digest, RawId> referenced;
  for (const auto& [id, definition] : definitions) {
    const auto* domain = std::get_if<schema::DomainDefinition>(definition.get());
    const auto* region =
        domain == nullptr ? nullptr : std::get_if<kind::GeometryRegion>(&domain->kind);
    if (region != nullptr) referenced.emplace(region->geometry, id);  // keeps the least
  }
  std::set<core::Sha256Digest> supplied;
  std::set<core::Sha256Digest> duplicated;
  for (const GeometryDocument* document : bundle) {
    if (!supplied.insert(document->digest).second) duplicated.insert(document->digest);
  }
  std::set<core::Sha256Digest> digests = supplied;
  for (const auto& entry : referenced) digests.insert(entry.first);
  std::vector<Diagnostic> diagnostics;
  for (const core::Sha256Digest& digest : digests) {
    const std::string hex = artifact_digest_hex(digest);
    if (duplicated.contains(digest)) {
      diagnostics.push_back(
          core::new_error_diagnostic("ZT0901", "duplicate canonical geometry artifact " + hex));
    }
    const auto reference = referenced.find(digest);
    if (reference != referenced.end() && !supplied.contains(digest)) {
      diagnostics.push_back(core::diagnostic_with_graph_path(
          core::new_error_diagnostic("ZT0901", "missing canonical geometry artifact " + hex),
          semantic_node_graph_path(reference->second.ulid, reference->second.kind)));
    }
    if (reference == referenced.end()) {
      diagnostics.push_back(
          core::new_error_diagnostic("ZT0901", "unreferenced canonical geometry artifact " + hex));
    }
  }
  return diagnostics;
}

GeometryFacts admit_geometry(const GeometryInputs& inputs, const GeometryBundle& bundle,
                             SemanticProgram& program, std::vector<Diagnostic>& diagnostics) {
  return GeometryPasses(inputs, bundle, program, diagnostics).run();
}

}  // namespace zentar::sem
