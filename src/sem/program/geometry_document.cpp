#include "sem/program/geometry_document.hpp"

#include <algorithm>

namespace zentar::sem {

namespace {

const GeometryBoundaryFact* find_boundary_fact(const GeometryDocument& document,
                                               std::string_view boundary, std::string_view region) {
  const auto found =
      std::ranges::find_if(document.boundaries, [&](const GeometryBoundaryFact& fact) {
        return fact.boundary == boundary && fact.region == region;
      });
  return found == document.boundaries.end() ? nullptr : &*found;
}

}  // namespace

std::uint64_t geometry_document_dimension(const GeometryDocument& document) {
  switch (document.kind) {
    case GeometryDocumentKind::CartesianBox:
      return document.box_dimension;
    case GeometryDocumentKind::ConvexPolyhedra:
      return 3;
    default:
      return 2;
  }
}

const GeometryEntitySet* find_entity_set(const GeometryDocument& document, std::string_view name) {
  const auto found = std::ranges::find(document.entity_sets, name, &GeometryEntitySet::name);
  return found == document.entity_sets.end() ? nullptr : &*found;
}

bool is_geometry_boundary_of(const GeometryDocument& document, std::string_view boundary,
                             std::string_view region) {
  return find_boundary_fact(document, boundary, region) != nullptr;
}

std::optional<ExactNormal> exact_boundary_normal(const GeometryDocument& document,
                                                 std::string_view boundary,
                                                 std::string_view region) {
  const GeometryBoundaryFact* fact = find_boundary_fact(document, boundary, region);
  return fact == nullptr ? std::nullopt : fact->normal;
}

bool is_opposite_parent_interface(const GeometryDocument& document,
                                  const std::pair<std::string, std::string>& first,
                                  const std::pair<std::string, std::string>& second) {
  if (first.second == second.second) return false;
  return std::ranges::any_of(document.interfaces, [&](const auto& pair) {
    return (pair[0] == first && pair[1] == second) || (pair[0] == second && pair[1] == first);
  });
}

}  // namespace zentar::sem
