#include "sem/program/nominal_values.hpp"

#include <optional>
#include <variant>

#include "schema/kernel/nominal.hpp"
#include "sem/program/diagnostics.hpp"

namespace zentar::sem {

namespace {

using core::OntologyKind;

template <class Definition>
const Definition* find_declaration(const DefinitionMap& definitions, OntologyKind kind,
                                   const core::Ulid& ulid) {
  const graph::KernelDefinition* definition = find_definition(definitions, core::RawId{kind, ulid});
  return definition == nullptr ? nullptr : std::get_if<Definition>(definition);
}

// The declared basis of a FiniteSpace when the declaration is atomic.
std::optional<core::FiniteBasis> atomic_declared_basis(const DefinitionMap& definitions,
                                                       const core::FiniteSpaceId& space) {
  const auto* declaration = find_declaration<schema::FiniteSpaceDefinition>(
      definitions, OntologyKind::FiniteSpace, space.ulid);
  if (declaration == nullptr) return std::nullopt;
  const auto basis = schema::finite_space_basis(*declaration);
  if (!basis || basis->second.has_value() || basis->space != space) return std::nullopt;
  return *basis;
}

bool names_atomic_declaration(const DefinitionMap& definitions, const core::FiniteSpaceId& space,
                              std::uint32_t cardinality) {
  const auto declared = atomic_declared_basis(definitions, space);
  return declared.has_value() && declared->extent == cardinality;
}

void check_basis(const core::RawId& owner, const core::FiniteBasis& basis,
                 const DefinitionMap& definitions, std::vector<core::Diagnostic>& diagnostics) {
  constexpr std::string_view kMessage =
      "nominal value requires each exact selected FiniteSpace declaration and cardinality";
  if (!names_atomic_declaration(definitions, basis.space, basis.extent)) {
    diagnostics.push_back(semantic_node_error(owner, kMessage));
  }
  if (basis.second &&
      !names_atomic_declaration(definitions, basis.second->space, basis.second->extent)) {
    diagnostics.push_back(semantic_node_error(owner, kMessage));
  }
}

void check_meaning_bases(const core::RawId& owner, const core::ValueMeaning& meaning,
                         const DefinitionMap& definitions,
                         std::vector<core::Diagnostic>& diagnostics) {
  if (const auto* coordinates = std::get_if<core::meaning::Coordinates>(&meaning)) {
    check_basis(owner, coordinates->basis, definitions, diagnostics);
  } else if (const auto* counts = std::get_if<core::meaning::Counts>(&meaning)) {
    check_basis(owner, counts->basis, definitions, diagnostics);
  } else if (const auto* map = std::get_if<core::meaning::LinearMap>(&meaning)) {
    check_basis(owner, map->source, definitions, diagnostics);
    check_basis(owner, map->target, definitions, diagnostics);
  }
}

bool is_exact_enum_type(const core::ValueType& type, const DefinitionMap& definitions) {
  const auto* meaning = std::get_if<core::meaning::Enum>(&type.meaning);
  if (meaning == nullptr) return false;
  const auto* declaration = find_declaration<schema::EnumDefinition>(
      definitions, OntologyKind::Enum, meaning->definition.ulid);
  if (declaration == nullptr) return false;
  const auto declared = schema::enum_value_type(*declaration);
  return declared.has_value() && *declared == type;
}

bool is_exact_index_type(const core::ValueType& type, const core::meaning::Index& meaning,
                         const DefinitionMap& definitions) {
  const auto* declaration = find_declaration<schema::IndexSetDefinition>(
      definitions, OntologyKind::IndexSet, meaning.set.ulid);
  if (declaration == nullptr) return false;
  const auto declared = schema::index_set_value_type(*declaration);
  return declared.has_value() && *declared == type;
}

void check_product_factors(const core::RawId& owner, const schema::finite_space::Product& product,
                           const DefinitionMap& definitions,
                           std::vector<core::Diagnostic>& diagnostics) {
  for (const core::FiniteBasis* factor : {&product.left, &product.right}) {
    const auto declared = atomic_declared_basis(definitions, factor->space);
    if (!declared || declared->extent != factor->extent || declared->dual != factor->dual) {
      diagnostics.push_back(semantic_node_error(
          owner,
          "finite product requires exact selected atomic factor declarations and "
          "cardinalities"));
    }
  }
}

}  // namespace

void check_nominal_value_type(const core::RawId& owner, const core::ValueType& type,
                              const DefinitionMap& definitions,
                              std::vector<core::Diagnostic>& diagnostics) {
  switch (type.scalar_domain) {
    case core::ScalarDomain::Boolean:
      if (!(type == core::plain_boolean_type())) {
        diagnostics.push_back(semantic_node_error(
            owner, "Boolean values require the invariant dimensionless scalar Boolean type"));
      }
      break;
    case core::ScalarDomain::Integer:
      if (!type.dimension.is_dimensionless() || type.frame != core::ValueFrame::Invariant) {
        diagnostics.push_back(
            semantic_node_error(owner, "integer values require dimensionless invariant types"));
      }
      break;
    case core::ScalarDomain::Enum:
      if (!is_exact_enum_type(type, definitions)) {
        diagnostics.push_back(semantic_node_error(
            owner,
            "enum value requires its exact selected Enum declaration and complete scalar "
            "type"));
      }
      break;
    case core::ScalarDomain::Real:
    case core::ScalarDomain::Complex:
      break;
  }
  check_meaning_bases(owner, type.meaning, definitions, diagnostics);
  if (const auto* index = std::get_if<core::meaning::Index>(&type.meaning)) {
    if (!is_exact_index_type(type, *index, definitions)) {
      diagnostics.push_back(semantic_node_error(
          owner, "index value requires its exact selected IndexSet declaration and bound"));
    }
  }
}

void check_enum_member_tags(const core::RawId& owner, const core::ValueLiteral& literal,
                            const DefinitionMap& definitions,
                            std::vector<core::Diagnostic>& diagnostics) {
  check_nominal_value_type(owner, literal.value_type, definitions, diagnostics);
  if (literal.value_type.scalar_domain != core::ScalarDomain::Enum) return;
  const auto* tag = std::get_if<core::payload::Enum>(&literal.payload);
  const auto* meaning = std::get_if<core::meaning::Enum>(&literal.value_type.meaning);
  if (tag == nullptr || meaning == nullptr || tag->tag >= meaning->members) {
    diagnostics.push_back(
        semantic_node_error(owner, "enum member tag is absent or outside its declaration"));
  }
}

void admit_nominal_values(const DefinitionMap& definitions,
                          std::vector<core::Diagnostic>& diagnostics) {
  for (const auto& [id, definition] : definitions) {
    if (const auto* domain = std::get_if<schema::DomainDefinition>(definition.get())) {
      if (const auto* physical = std::get_if<schema::domain_kind::ScalarPhysical>(&domain->kind)) {
        check_nominal_value_type(id, physical->across_type, definitions, diagnostics);
        check_nominal_value_type(id, physical->through_type, definitions, diagnostics);
      }
    } else if (const auto* field = std::get_if<graph::FieldDefinition>(definition.get())) {
      check_nominal_value_type(id, field->value_type, definitions, diagnostics);
    } else if (const auto* parameter = std::get_if<graph::ParameterDefinition>(definition.get())) {
      check_enum_member_tags(id, parameter->value, definitions, diagnostics);
    } else if (const auto* port = std::get_if<graph::PortDefinition>(definition.get())) {
      if (const auto* signal = std::get_if<graph::port_payload::Signal>(&port->payload)) {
        check_nominal_value_type(id, signal->value_type, definitions, diagnostics);
      }
    } else if (const auto* space = std::get_if<schema::FiniteSpaceDefinition>(definition.get())) {
      if (const auto* product = std::get_if<schema::finite_space::Product>(&space->kind)) {
        check_product_factors(id, *product, definitions, diagnostics);
      }
    }
    // Records and RecordInstances have their own phase.
  }
}

}  // namespace zentar::sem
