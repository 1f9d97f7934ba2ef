#include "sem/program/spatial_domains.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/value_literal.hpp"
#include "schema/kernel/record.hpp"
#include "sem/program/diagnostics.hpp"

namespace zentar::sem {

namespace {

using core::OntologyKind;
using core::RawId;
using graph::EdgeKind;
using graph::RawIdSet;
namespace kind = schema::domain_kind;

RawId domain_id(const core::Ulid& ulid) {
  return RawId{OntologyKind::Domain, ulid};
}

// L^1: the unit of every Cartesian coordinate.
constexpr core::DimExponents length_dimension() {
  core::DimExponents length;
  length.values[1] = core::DimRatio{1, 1};
  return length;
}

std::string_view side_text(bool upper) {
  return upper ? "upper" : "lower";
}

// The Domains of the view in identity order, with their definitions.
template <class Visit>
void for_each_domain(const DefinitionMap& definitions, Visit&& visit) {
  for (const auto& [id, definition] : definitions) {
    if (const auto* domain = std::get_if<schema::DomainDefinition>(definition.get())) {
      visit(id, *domain);
    }
  }
}

class DomainPasses {
 public:
  DomainPasses(const SpatialInputs& inputs, CartesianBounds& bounds, DomainSupports& supports,
               std::vector<core::Diagnostic>& diagnostics)
      : in_(inputs), bounds_(bounds), supports_(supports), diagnostics_(diagnostics) {}

  RawIdSet run() {
    for_each_domain(in_.definitions, [&](const RawId& id, const schema::DomainDefinition& d) {
      check_dependencies(id, d);
    });
    for_each_domain(in_.definitions, [&](const RawId& id, const schema::DomainDefinition& d) {
      check_boundary_of(id, d);
    });
    assign_supports();
    return std::move(failed_);
  }

 private:
  void fail(const RawId& domain, std::string_view message) {
    diagnostics_.push_back(semantic_node_error(domain, message));
    failed_.insert(domain);
  }

  RawIdSet targets(const RawId& source, EdgeKind edge) const {
    return edge_targets(in_.edges, source, edge);
  }

  // Pass 1: which Domains may depend on Parameters, and the bounds of boxes.
  void check_dependencies(const RawId& id, const schema::DomainDefinition& domain) {
    if (std::holds_alternative<kind::CoordinateProduct>(domain.kind) ||
        std::holds_alternative<kind::PhysicalInterface>(domain.kind)) {
      return;  // their DependsOn edges have rules of their own below
    }
    const RawIdSet depends = targets(id, EdgeKind::DependsOn);
    const auto* box = std::get_if<kind::CartesianBoxSources>(&domain.kind);
    if (box == nullptr) {
      if (!depends.empty()) {
        fail(id, "non-Cartesian Domain must not depend on Parameters, found targets " +
                     debug_raw_id_set(depends));
      }
      return;
    }
    RawIdSet used;
    std::vector<schema::CoordinateInterval> intervals;
    bool complete = true;
    for (std::size_t axis = 0; axis < box->coordinates.size(); ++axis) {
      const auto lower = resolve_axis_endpoint(id, axis, false, box->coordinates[axis].lower, used);
      const auto upper = resolve_axis_endpoint(id, axis, true, box->coordinates[axis].upper, used);
      if (!lower || !upper) {
        complete = false;
        continue;
      }
      auto interval = schema::new_coordinate_interval(*lower, *upper);
      if (!interval) {
        fail(id, fmt::format("Cartesian axis {} resolves to non-finite, equal, or reversed bounds",
                             axis));
        complete = false;
        continue;
      }
      intervals.push_back(*interval);
    }
    if (used != depends) {
      fail(id,
           fmt::format("Cartesian coordinate Parameter set {} differs from DependsOn targets {}",
                       debug_raw_id_set(used), debug_raw_id_set(depends)));
    }
    // A Parameter may drive any number of axes of one box, but only one box.
    for (const RawId& parameter : used) {
      const auto [owner, fresh] = parameter_owner_.emplace(parameter, id);
      if (!fresh && owner->second != id) {
        fail(id, fmt::format("Cartesian coordinate Parameter {} is already owned by Domain {}",
                             core::display_raw_id(parameter), core::display_raw_id(owner->second)));
      }
    }
    if (complete) bounds_.emplace(id, std::move(intervals));
  }

  // One endpoint: a fixed length as it stands, or the current value of a
  // Parameter declared and valued as a finite length.
  std::optional<core::DynQuantity> resolve_axis_endpoint(
      const RawId& box, std::size_t axis, bool upper,
      const schema::CartesianCoordinateSource& source, RawIdSet& used) {
    if (const auto* fixed = std::get_if<schema::cartesian_source::Fixed>(&source)) {
      return fixed->value;
    }
    const RawId parameter{OntologyKind::Parameter,
                          std::get<schema::cartesian_source::Parameter>(source).parameter};
    used.insert(parameter);
    const std::string head = fmt::format("Cartesian axis {} {} ", axis, side_text(upper));
    const std::string name = core::display_raw_id(parameter);
    const graph::KernelDefinition* definition = find_definition(in_.definitions, parameter);
    const auto* declaration =
        definition == nullptr ? nullptr : std::get_if<graph::ParameterDefinition>(definition);
    if (declaration == nullptr) {
      fail(box, head + "references absent Parameter " + name);
      return std::nullopt;
    }
    const auto declared = core::literal_real_quantity(declaration->value);
    if (!declared || declared->dim != length_dimension()) {
      fail(box, head + "Parameter " + name + " is not a length");
      return std::nullopt;
    }
    const auto value_entry = in_.parameter_values.find(parameter);
    const auto value = value_entry == in_.parameter_values.end()
                           ? std::nullopt
                           : core::literal_real_quantity(value_entry->second);
    if (!value) {
      fail(box, head + "Parameter " + name + " has no revision-local value");
      return std::nullopt;
    }
    if (value->dim != declared->dim || !std::isfinite(value->value)) {
      fail(box, head + "Parameter " + name + " has no finite length value");
      return std::nullopt;
    }
    return *value;
  }

  // Pass 2: BoundaryOf parents, coordinate product closure, interfaces.
  void check_boundary_of(const RawId& id, const schema::DomainDefinition& domain) {
    const RawIdSet parents = targets(id, EdgeKind::BoundaryOf);
    std::visit(
        [&](const auto& data) {
          using Kind = std::remove_cvref_t<decltype(data)>;
          if constexpr (std::is_same_v<Kind, kind::CoordinateProduct>) {
            check_product(id, data, parents);
          } else if constexpr (std::is_same_v<Kind, kind::CartesianBoundary>) {
            check_cartesian_boundary(id, data, parents);
          } else if constexpr (std::is_same_v<Kind, kind::GeometryBoundary>) {
            check_geometry_boundary(id, parents);
          } else if constexpr (std::is_same_v<Kind, kind::PhysicalInterface>) {
            check_interface(id, data, parents);
          } else if (!parents.empty()) {
            fail(id, "only a boundary Domain may have a BoundaryOf edge");
          }
        },
        domain.kind);
  }

  void check_product(const RawId& id, const kind::CoordinateProduct& product,
                     const RawIdSet& parents) {
    if (!parents.empty()) fail(id, "a coordinate product has no BoundaryOf parent");
    RawIdSet factors;
    for (const core::Ulid& factor : product.factors) factors.insert(domain_id(factor));
    if (factors != targets(id, EdgeKind::DependsOn)) {
      fail(id, "coordinate product factors differ from exact DependsOn targets");
    }
  }

  void check_cartesian_boundary(const RawId& id, const kind::CartesianBoundary& boundary,
                                const RawIdSet& parents) {
    if (parents.size() != 1) {
      fail(id,
           fmt::format("Cartesian boundary Domain requires exactly one BoundaryOf parent, found {}",
                       parents.size()));
      return;
    }
    const RawId& parent = *parents.begin();
    const schema::DomainDefinition* definition = find_domain(in_.definitions, parent.ulid);
    if (definition == nullptr) {
      fail(id, "BoundaryOf target has no Domain definition");
      return;
    }
    if (!std::holds_alternative<kind::CartesianBoxSources>(definition->kind)) {
      fail(id, "Cartesian boundary parent must be a Cartesian box Domain");
      return;
    }
    const auto box = bounds_.find(parent);
    if (box == bounds_.end()) {
      fail(id, "Cartesian boundary parent has no valid resolved bounds");
      return;
    }
    if (boundary.axis >= box->second.size()) {
      fail(id, fmt::format("boundary axis {} is outside parent dimension {}", boundary.axis,
                           box->second.size()));
    }
  }

  void check_geometry_boundary(const RawId& id, const RawIdSet& parents) {
    if (parents.size() != 1) {
      fail(id,
           fmt::format("geometry boundary Domain requires exactly one BoundaryOf parent, found {}",
                       parents.size()));
      return;
    }
    const schema::DomainDefinition* parent = find_domain(in_.definitions, parents.begin()->ulid);
    if (parent == nullptr) {
      fail(id, "BoundaryOf target has no Domain definition");
    } else if (!std::holds_alternative<kind::GeometryRegion>(parent->kind)) {
      fail(id, "geometry boundary parent must be a geometry region Domain");
    }
  }

  struct InterfaceSide {
    schema::CartesianBoundary face;
    RawId parent;
  };

  std::optional<InterfaceSide> resolve_interface_side(const RawId& interface,
                                                      const core::Ulid& side) {
    const schema::DomainDefinition* definition = find_domain(in_.definitions, side);
    if (definition == nullptr) {
      fail(interface, "physical interface references an absent boundary Domain");
      return std::nullopt;
    }
    const auto* boundary = std::get_if<kind::CartesianBoundary>(&definition->kind);
    if (boundary == nullptr) {
      fail(interface, "physical interface requires admitted boundary geometry");
      return std::nullopt;
    }
    const RawIdSet parents = targets(domain_id(side), EdgeKind::BoundaryOf);
    if (parents.size() != 1) {
      fail(interface, "physical interface side requires one exact boundary parent");
      return std::nullopt;
    }
    const auto box = bounds_.find(*parents.begin());
    if (box == bounds_.end()) {
      fail(interface, "physical interface parent has no admitted Cartesian bounds");
      return std::nullopt;
    }
    auto face = schema::new_cartesian_boundary(box->second, boundary->axis, boundary->side);
    if (!face) {
      fail(interface, "physical interface boundary embedding is invalid");
      return std::nullopt;
    }
    return InterfaceSide{std::move(*face), *parents.begin()};
  }

  // The same face of space: one axis, one exact position, equal intervals on
  // every other axis (the faces' own axis intervals belong to two boxes).
  static bool faces_coincide(const schema::CartesianBoundary& a,
                             const schema::CartesianBoundary& b) {
    if (a.axis_count != b.axis_count || a.axis != b.axis || !(a.coordinate == b.coordinate) ||
        a.intervals.size() != b.intervals.size()) {
      return false;
    }
    for (std::size_t i = 0; i < a.intervals.size(); ++i) {
      if (i != a.axis && !(a.intervals[i] == b.intervals[i])) return false;
    }
    return true;
  }

  void check_interface(const RawId& id, const kind::PhysicalInterface& interface,
                       const RawIdSet& parents) {
    const auto& [a, b] = interface.boundaries;
    if (a == b || a == id.ulid || b == id.ulid) {
      fail(id, "physical interface requires two distinct boundary Domains");
      return;
    }
    if (!parents.empty()) {
      fail(id, "physical interface cannot have a BoundaryOf parent");
      return;
    }
    if (targets(id, EdgeKind::DependsOn) != RawIdSet{domain_id(a), domain_id(b)}) {
      fail(id, "physical interface dependencies must equal its ordered boundary pair");
      return;
    }
    const auto side_a = resolve_interface_side(id, a);
    if (!side_a) return;
    const auto side_b = resolve_interface_side(id, b);
    if (!side_b) return;
    if (side_a->parent == side_b->parent) {
      fail(id, "physical interface sides must belong to distinct regions");
      return;
    }
    if (!faces_coincide(side_a->face, side_b->face) || side_a->face.side == side_b->face.side) {
      fail(id, "physical interface boundaries must coincide with opposite outward normals");
    }
  }

  // Pass 3: boxes and their boundaries first, then the interfaces, which
  // need the Boundary supports of both sides whatever their identity order.
  void assign_supports() {
    for_each_domain(in_.definitions, [&](const RawId& id, const schema::DomainDefinition& d) {
      if (failed_.contains(id)) return;
      if (std::holds_alternative<kind::CartesianBoxSources>(d.kind)) {
        const auto box = bounds_.find(id);
        if (box != bounds_.end()) {
          supports_.emplace(id,
                            DomainSupport{schema::support::Volume<RawId>{id, box->second.size()}});
        }
      } else if (std::holds_alternative<kind::CartesianBoundary>(d.kind)) {
        const RawIdSet parents = targets(id, EdgeKind::BoundaryOf);
        if (parents.size() != 1) return;
        const RawId& parent = *parents.begin();
        const schema::DomainDefinition* box = find_domain(in_.definitions, parent.ulid);
        const auto box_bounds = bounds_.find(parent);
        if (box == nullptr || !std::holds_alternative<kind::CartesianBoxSources>(box->kind) ||
            box_bounds == bounds_.end()) {
          return;
        }
        supports_.emplace(id, DomainSupport{schema::support::Boundary<RawId>{
                                  id, parent, box_bounds->second.size()}});
      }
    });
    for_each_domain(in_.definitions, [&](const RawId& id, const schema::DomainDefinition& d) {
      const auto* interface = std::get_if<kind::PhysicalInterface>(&d.kind);
      if (interface == nullptr || failed_.contains(id)) return;
      const auto* a = boundary_support(interface->boundaries[0]);
      const auto* b = boundary_support(interface->boundaries[1]);
      if (a == nullptr || b == nullptr || a->dimensions != b->dimensions) return;
      supports_.emplace(id,
                        DomainSupport{schema::support::PhysicalInterface<RawId>{
                            id, {a->domain, b->domain}, {a->parent, b->parent}, a->dimensions}});
    });
  }

  const schema::support::Boundary<RawId>* boundary_support(const core::Ulid& domain) const {
    const auto found = supports_.find(domain_id(domain));
    if (found == supports_.end()) return nullptr;
    return std::get_if<schema::support::Boundary<RawId>>(&found->second.value);
  }

  const SpatialInputs& in_;
  CartesianBounds& bounds_;
  DomainSupports& supports_;
  std::vector<core::Diagnostic>& diagnostics_;
  std::map<RawId, RawId, graph::RawIdOrder> parameter_owner_;
  RawIdSet failed_;
};

// The coordinate factors of one interval or product, depth first, left to
// right; the first failure is the Domain's one diagnostic.
std::expected<std::vector<schema::CoordinateFactor<RawId>>, std::string_view> expand_coordinates(
    const RawId& start, const DefinitionMap& definitions, const DomainSupports& supports,
    const RawIdSet& cartesian_regions) {
  // Every factor is a distinct member, so no successful walk expands more
  // factors than there are other members: this bounds the work of nested
  // products by the size of the view.
  std::size_t budget = definitions.empty() ? 0 : definitions.size() - 1;
  std::vector<schema::CoordinateFactor<RawId>> factors;
  std::vector<RawId> stack{start};
  RawIdSet visited;
  while (!stack.empty()) {
    const RawId current = stack.back();
    stack.pop_back();
    if (!visited.insert(current).second) {
      return std::unexpected("coordinate product repeats an exact factor or contains a cycle");
    }
    const schema::DomainDefinition* domain = find_domain(definitions, current.ulid);
    if (domain == nullptr) {
      return std::unexpected("coordinate factor is outside the exact Model Domain closure");
    }
    if (const auto* interval = std::get_if<kind::CoordinateInterval>(&domain->kind)) {
      factors.push_back({current, interval->interval.dimension, 1});
    } else if (const auto* product = std::get_if<kind::CoordinateProduct>(&domain->kind)) {
      if (product->factors.size() > budget) {
        return std::unexpected("coordinate product exceeds the unique-Domain work bound");
      }
      budget -= product->factors.size();
      for (auto factor = product->factors.rbegin(); factor != product->factors.rend(); ++factor) {
        stack.push_back(domain_id(*factor));
      }
    } else if (std::holds_alternative<kind::CartesianBoxSources>(domain->kind) ||
               std::holds_alternative<kind::GeometryRegion>(domain->kind)) {
      // A geometry region spans exact coordinates only when its entity set
      // has Cartesian bounds; any other region has no coordinate axes.
      if (std::holds_alternative<kind::GeometryRegion>(domain->kind) &&
          !cartesian_regions.contains(current)) {
        return std::unexpected(
            "physical coordinate factor requires an exact admitted Cartesian Geometry region");
      }
      const auto support = supports.find(current);
      const auto* volume =
          support == supports.end()
              ? nullptr
              : std::get_if<schema::support::Volume<RawId>>(&support->second.value);
      if (volume == nullptr) {
        return std::unexpected("physical coordinate factor has no admitted volume support");
      }
      factors.push_back({current, length_dimension(), volume->dimensions});
    } else {
      return std::unexpected(
          "coordinate product factor must be an interval, Cartesian volume, or coordinate "
          "product");
    }
  }
  return factors;
}

}  // namespace

graph::RawIdSet admit_spatial_domains(const SpatialInputs& inputs, CartesianBounds& bounds,
                                      DomainSupports& supports,
                                      std::vector<core::Diagnostic>& diagnostics) {
  return DomainPasses(inputs, bounds, supports, diagnostics).run();
}

void admit_coordinate_products(const SpatialInputs& inputs, const graph::RawIdSet& failed,
                               const graph::RawIdSet& cartesian_regions, DomainSupports& supports,
                               std::vector<core::Diagnostic>& diagnostics) {
  std::vector<std::pair<RawId, DomainSupport>> admitted;
  for_each_domain(inputs.definitions, [&](const RawId& id, const schema::DomainDefinition& d) {
    if (failed.contains(id) || !(std::holds_alternative<kind::CoordinateInterval>(d.kind) ||
                                 std::holds_alternative<kind::CoordinateProduct>(d.kind))) {
      return;
    }
    auto factors = expand_coordinates(id, inputs.definitions, supports, cartesian_regions);
    if (!factors) {
      diagnostics.push_back(semantic_node_error(id, factors.error()));
      return;
    }
    admitted.emplace_back(
        id, DomainSupport{schema::support::Coordinates<RawId>{id, std::move(*factors)}});
  });
  for (auto& [id, support] : admitted) supports.emplace(id, std::move(support));
}

}  // namespace zentar::sem
