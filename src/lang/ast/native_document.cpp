#include "lang/ast/native_document.hpp"

#include <span>

#include "core/overloaded.hpp"
#include "lang/ast/native_routines.hpp"

namespace zentar::lang {
namespace {

using core::Overloaded;

NamePath scope_name(std::string_view name) {
  return name_path_from_segment(std::string(name), TextRange{0, 0});
}

}  // namespace

DeclarationIdentity DeclarationIdentity::fresh() {
  DeclarationIdentity identity;
  identity.handle_ = std::make_shared<const Token>();
  return identity;
}

std::uint64_t domain_ambient_dimension(const DomainObject& domain) {
  const DomainObject* root = &domain;
  while (root->is_boundary && root->parent) root = root->parent.get();
  return root->is_boundary ? 0 : root->bounds.size();
}

std::string_view native_kind_name(const NativeDeclaration& declaration) {
  static constexpr std::string_view kNames[] = {
      "Enum",           "FiniteSpace", "IndexSet",  "SpatialDomain",
      "PhysicalDomain", "Field",       "Parameter", "Observable",
      "ConservingPort", "Relation",    "Initial",   "ConservingConnection"};
  return kNames[declaration.index()];
}

std::optional<std::string_view> native_declaration_name(const NativeDeclaration& declaration) {
  return std::visit(
      Overloaded{
          [](const native::SpatialDomain& d) -> std::optional<std::string_view> {
            if (!d.domain) return std::nullopt;
            return std::string_view(d.domain->name);
          },
          [](const native::Initial&) -> std::optional<std::string_view> { return std::nullopt; },
          [](const native::ConservingConnection&) -> std::optional<std::string_view> {
            return std::nullopt;
          },
          [](const auto& d) -> std::optional<std::string_view> { return std::string_view(d.name); },
      },
      declaration);
}

std::string connection_path_segment(const native::ConservingConnection& connection) {
  std::vector<std::string_view> names;
  names.reserve(connection.ports.size());
  for (const native::ConservingPort& port : connection.ports) names.push_back(port.name);
  return connection_path_segment(std::span<const std::string_view>(names));
}

std::string native_declaration_segment(const NativeDeclaration& declaration) {
  if (std::holds_alternative<native::Initial>(declaration)) return "initial";
  if (const auto* connection = std::get_if<native::ConservingConnection>(&declaration)) {
    return connection_path_segment(*connection);
  }
  return std::string(native_declaration_name(declaration).value_or(std::string_view()));
}

std::optional<core::FiniteBasis> native_finite_space_basis(const native::FiniteSpace& space) {
  schema::FiniteSpaceDefinition definition;
  definition.id = core::FiniteSpaceId{space.identity};
  if (space.factors) {
    definition.kind = schema::finite_space::Product{space.factors->first, space.factors->second};
  } else {
    definition.labels = space.labels;
  }
  core::ValueTypeResult<core::FiniteBasis> basis = schema::finite_space_basis(definition);
  if (!basis) return std::nullopt;
  return *basis;
}

std::optional<NamePath> nominal_declaration_name(const NativeModelDocument& document,
                                                 const NominalIdentity& identity,
                                                 NominalKind kind) {
  for (const NativeDeclaration& declaration : document.declarations) {
    if (const auto* e = std::get_if<native::Enum>(&declaration)) {
      if (kind == NominalKind::Enum && e->identity == identity) return scope_name(e->name);
    } else if (const auto* s = std::get_if<native::FiniteSpace>(&declaration)) {
      if (kind == NominalKind::FiniteSpace && s->identity == identity) return scope_name(s->name);
    } else if (const auto* i = std::get_if<native::IndexSet>(&declaration)) {
      if (kind == NominalKind::IndexSet && i->identity == identity) return scope_name(i->name);
    }
  }
  return std::nullopt;
}

const native::Enum* enum_declaration_for_identity(const NativeModelDocument& document,
                                                  const NominalIdentity& identity,
                                                  NominalKind kind) {
  if (kind != NominalKind::Enum) return nullptr;
  for (const NativeDeclaration& declaration : document.declarations) {
    const auto* e = std::get_if<native::Enum>(&declaration);
    if (e != nullptr && e->identity == identity) return e;
  }
  return nullptr;
}

std::optional<NamePath> finite_space_name_for_basis(const NativeModelDocument& document,
                                                    const core::FiniteBasis& basis) {
  for (const NativeDeclaration& declaration : document.declarations) {
    const auto* space = std::get_if<native::FiniteSpace>(&declaration);
    if (space == nullptr) continue;
    if (native_finite_space_basis(*space) == basis) return scope_name(space->name);
  }
  return std::nullopt;
}

std::optional<std::string> check_registered_enum_type(const NativeModelDocument& document,
                                                      const core::ValueType& type) {
  const auto* meaning = std::get_if<core::meaning::Enum>(&type.meaning);
  if (meaning == nullptr) return std::nullopt;
  const native::Enum* declaration =
      enum_declaration_for_identity(document, meaning->definition.ulid, NominalKind::Enum);
  if (declaration == nullptr) return "enum type references an omitted or foreign declaration";
  const schema::EnumDefinition definition{core::EnumId{declaration->identity},
                                          declaration->members};
  core::ValueTypeResult<core::ValueType> registered = schema::enum_value_type(definition);
  if (!registered || !core::value_types_equal(*registered, type)) {
    return "enum type differs from its registered declaration";
  }
  return std::nullopt;
}

std::optional<NamePath> NativeDocumentScope::nominal_name(const core::Ulid& identity,
                                                          NominalKind kind) const {
  return nominal_declaration_name(document_, identity, kind);
}

std::optional<NamePath> NativeDocumentScope::finite_product_name(
    const core::FiniteBasis& basis) const {
  return finite_space_name_for_basis(document_, basis);
}

std::optional<schema::EnumDefinition> NativeDocumentScope::enum_declaration(
    const core::Ulid& identity) const {
  const native::Enum* declaration =
      enum_declaration_for_identity(document_, identity, NominalKind::Enum);
  if (declaration == nullptr) return std::nullopt;
  return schema::EnumDefinition{core::EnumId{declaration->identity}, declaration->members};
}

}  // namespace zentar::lang

namespace zentar {
template class core::Variant<lang::native::Enum, lang::native::FiniteSpace, lang::native::IndexSet,
                             lang::native::SpatialDomain, lang::native::PhysicalDomain,
                             lang::native::Field, lang::native::Parameter, lang::native::Observable,
                             lang::native::ConservingPort, lang::native::Relation,
                             lang::native::Initial, lang::native::ConservingConnection>;
}  // namespace zentar
