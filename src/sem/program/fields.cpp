#include "sem/program/fields.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "schema/kernel/typing/semantic_symbols.hpp"
#include "sem/program/diagnostics.hpp"

namespace zentar::sem {

namespace {

using core::OntologyKind;
using core::RawId;
using graph::EdgeKind;
using graph::RawIdSet;
namespace kind = schema::domain_kind;

const schema::DomainDefinition* domain_of(const DefinitionMap& definitions, const RawId& id) {
  return find_definition_as<schema::DomainDefinition>(definitions, id);
}

bool is_geometry_domain(const DefinitionMap& definitions, const RawId& id) {
  const schema::DomainDefinition* domain = domain_of(definitions, id);
  return domain != nullptr && (std::holds_alternative<kind::GeometryRegion>(domain->kind) ||
                               std::holds_alternative<kind::GeometryBoundary>(domain->kind));
}

bool is_continuum(const DefinitionMap& definitions, const RawId& id) {
  const auto* representation = find_definition_as<graph::RepresentationDefinition>(definitions, id);
  return representation != nullptr && representation->kind == graph::RepresentationKind::Continuum;
}

// The extents after the outer channel-array axes.
std::span<const std::uint32_t> spatial_extents(const core::ValueType& type) {
  const auto& extents = type.extents();
  if (type.array_rank >= extents.size()) return {};
  return std::span<const std::uint32_t>(extents).subspan(type.array_rank);
}

// The ambient dimension of a support that has one.
std::optional<std::uint64_t> ambient_dimension(const DomainSupport& support) {
  return std::visit(
      [](const auto& s) -> std::optional<std::uint64_t> {
        if constexpr (requires { s.dimensions; }) {
          return s.dimensions;
        } else {
          return std::nullopt;
        }
      },
      support.value);
}

class FieldRules {
 public:
  FieldRules(const AdmissionContext& context, const GeometryFacts* geometry,
             std::vector<core::Diagnostic>& diagnostics)
      : context_(context), environment_(context), geometry_(geometry), diagnostics_(diagnostics) {}

  void run() {
    for (const auto& [id, definition] : context_.definitions) check_geometry_use(id, *definition);
    for (const auto& [id, definition] : context_.definitions) {
      if (const auto* field = std::get_if<graph::FieldDefinition>(definition.get())) {
        check_regularity(id, *field);
        check_structure(id, *field);
      }
    }
  }

 private:
  void fail(const RawId& node, std::string_view message) {
    diagnostics_.push_back(semantic_node_error(node, message));
  }

  RawIdSet targets(const RawId& source, EdgeKind edge) const {
    return edge_targets(context_.edges, source, edge);
  }

  bool any_geometry(const RawIdSet& nodes) const {
    for (const RawId& node : nodes) {
      if (is_geometry_domain(context_.definitions, node)) return true;
    }
    return false;
  }

  // Pass 1: a geometry Domain is usable only through admitted geometry.
  void check_geometry_use(const RawId& id, const graph::KernelDefinition& definition) {
    static constexpr std::string_view kNoBundle =
        " from a geometry Domain requires artifact admission";
    const bool bundle = geometry_ != nullptr;
    if (std::holds_alternative<graph::RelationDefinition>(definition)) {
      if (!bundle && any_geometry(targets(id, EdgeKind::AppliesOn))) {
        fail(id, std::string("Relation spatial scope") + std::string(kNoBundle));
      }
    } else if (const auto* port = std::get_if<graph::PortDefinition>(&definition)) {
      const auto* placed = std::get_if<graph::port_payload::BoundaryPhysical>(&port->payload);
      if (placed == nullptr || (bundle && geometry_->admitted_ports.contains(id)) ||
          !is_geometry_domain(context_.definitions,
                              RawId{OntologyKind::Domain, placed->boundary})) {
        return;
      }
      fail(id, std::string("boundary-physical Port support") +
                   (bundle ? " on a geometry Domain requires a non-Cartesian boundary embedding "
                             "contract"
                           : std::string(kNoBundle)));
    } else if (std::holds_alternative<graph::FieldDefinition>(definition)) {
      const RawIdSet domains = targets(id, EdgeKind::DefinedOn);
      if (!bundle) {
        if (any_geometry(domains))
          fail(id, std::string("Field spatial support") + std::string(kNoBundle));
        return;
      }
      for (const RawId& domain : domains) {
        const schema::DomainDefinition* d = domain_of(context_.definitions, domain);
        if (d != nullptr && std::holds_alternative<kind::GeometryBoundary>(d->kind) &&
            !geometry_->affine_boundaries.contains(domain)) {
          fail(id,
               "Field spatial support on a geometry boundary Domain requires an admitted affine "
               "boundary embedding");
          return;
        }
      }
    }
  }

  // Pass 2a: an authored spatial regularity needs a physical volume and a
  // value type the regularity can describe.
  void check_regularity(const RawId& id, const graph::FieldDefinition& field) {
    if (!field.regularity || *field.regularity == schema::SpatialRegularity::Unspecified) return;
    const auto support = schema::defined_on_support(environment_, id);
    const auto* volume =
        support ? std::get_if<schema::support::Volume<RawId>>(&support->value) : nullptr;
    if (volume == nullptr) {
      fail(id, "authored spatial regularity requires one admitted physical volume support");
      return;
    }
    const core::ValueType& type = field.value_type;
    if (type.scalar_domain != core::ScalarDomain::Real &&
        type.scalar_domain != core::ScalarDomain::Complex) {
      fail(id, "spatial regularity requires real or complex components");
    }
    const bool cartesian = type.frame == core::ValueFrame::SpatialCartesian && type.array_rank == 0;
    const std::size_t spatial = spatial_extents(type).size();
    if (*field.regularity == schema::SpatialRegularity::HDiv && !(cartesian && spatial >= 1)) {
      fail(id, "H(div) requires a Cartesian tensor with a last spatial axis and no outer arrays");
    } else if (*field.regularity == schema::SpatialRegularity::HCurl &&
               !(cartesian && spatial == 1 &&
                 (volume->dimensions == 2 || volume->dimensions == 3))) {
      fail(id,
           "H(curl) requires a Cartesian vector in two or three dimensions without outer "
           "arrays");
    }
  }

  bool is_spatial(const RawIdSet& domains, const RawIdSet& representations) const {
    for (const RawId& domain : domains) {
      const schema::DomainDefinition* d = domain_of(context_.definitions, domain);
      if (d != nullptr && std::holds_alternative<kind::CartesianBoxSources>(d->kind)) return true;
      const auto support = context_.supports.find(domain);
      if (support != context_.supports.end() &&
          (std::holds_alternative<schema::support::Coordinates<RawId>>(support->second.value) ||
           std::holds_alternative<schema::support::Volume<RawId>>(support->second.value) ||
           std::holds_alternative<schema::support::Boundary<RawId>>(support->second.value))) {
        return true;
      }
    }
    for (const RawId& representation : representations) {
      if (is_continuum(context_.definitions, representation)) return true;
    }
    return false;
  }

  // Pass 2b: one clock at most; a spatial Field on one supported Domain and
  // one continuum Representation, with extents of its Domain's dimension.
  void check_structure(const RawId& id, const graph::FieldDefinition& field) {
    if (targets(id, EdgeKind::ClockedBy).size() >= 2) {
      fail(id, "a Field may own at most one exact ClockDomain");
    }
    const RawIdSet defined_on = targets(id, EdgeKind::DefinedOn);
    RawIdSet domains;
    RawIdSet representations;
    for (const RawId& target : defined_on) {
      if (target.kind == OntologyKind::Domain) domains.insert(target);
      if (target.kind == OntologyKind::Representation) representations.insert(target);
    }
    if (!is_spatial(domains, representations)) return;
    if (domains.size() != 1 || representations.size() != 1 || defined_on.size() != 2) {
      fail(id, fmt::format("spatial Field requires exactly one Domain and one Representation, "
                           "found {} and {}",
                           domains.size(), representations.size()));
      return;
    }
    const RawId& domain = *domains.begin();
    const bool cartesian = field.value_type.frame == core::ValueFrame::SpatialCartesian;
    const auto support = context_.supports.find(domain);
    if (support == context_.supports.end()) {
      fail(id, "continuous Field requires an admitted volume, boundary, or coordinate support");
    } else if (std::holds_alternative<schema::support::Coordinates<RawId>>(support->second.value)) {
      if (cartesian) {
        fail(id, "abstract coordinates do not supply a physical Cartesian component frame");
      }
    } else if (cartesian && field.value_type.array_rank <= field.value_type.extents().size()) {
      const auto ambient = ambient_dimension(support->second);
      bool fits = true;
      for (const std::uint32_t extent : spatial_extents(field.value_type)) {
        fits = fits && ambient && extent == *ambient;
      }
      if (!fits) {
        const schema::DomainDefinition* d = domain_of(context_.definitions, domain);
        fail(id, d != nullptr && std::holds_alternative<kind::CartesianBoxSources>(d->kind)
                     ? "Cartesian spatial Field extents must equal its Domain ambient dimension"
                     : "SpatialCartesian Field extents must equal its admitted Domain ambient "
                       "dimension");
      }
    }
    if (!is_continuum(context_.definitions, *representations.begin())) {
      fail(id, "v0 spatial Field Representation must be continuum");
    }
  }

  const AdmissionContext& context_;
  ProgramSymbolEnvironment environment_;
  const GeometryFacts* geometry_;
  std::vector<core::Diagnostic>& diagnostics_;
};

}  // namespace

void admit_field_rules(const AdmissionContext& context, const GeometryFacts* geometry,
                       std::vector<core::Diagnostic>& diagnostics) {
  FieldRules(context, geometry, diagnostics).run();
}

}  // namespace zentar::sem
