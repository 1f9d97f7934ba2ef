#include "lang/ast/document.hpp"

#include <fmt/format.h>

#include "core/expected.hpp"
#include "lang/ast/nominal.hpp"

namespace zentar::lang {
namespace {

std::unexpected<AstConstructionError> fail(std::string_view message) {
  return std::unexpected(construction_error(std::string(message)));
}

AstCheck check_range(TextRange range) {
  ZT_TRY_VOID(check_text_range(range.start, range.end));
  return {};
}

// A family entry keeps its name in its port.
const std::string& entry_name(const AstSignatureEntry& entry) {
  return std::visit(
      [](const auto& e) -> const std::string& {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, signature_entry::Clock> ||
                      std::is_same_v<E, signature_entry::Property>) {
          return e.name;
        } else if constexpr (std::is_same_v<E, signature_entry::PortFamily>) {
          return e.value.port.name;
        } else {
          return e.value.name;
        }
      },
      entry);
}

AstCheck check_signature_entry(const AstSignatureEntry& entry) {
  ZT_TRY_VOID(check_range(component_item_range(entry)));
  ZT_TRY_VOID(check_identifier(entry_name(entry), "signature name"));
  if (const auto* parameter = std::get_if<signature_entry::Parameter>(&entry)) {
    if (!parameter->value.is_public) return fail("signature parameters are public requirements");
  } else if (const auto* input = std::get_if<signature_entry::Input>(&entry)) {
    if (input->value.role != FieldRole::Variable) {
      return fail("causal input/output payload must have algebraic value role");
    }
  } else if (const auto* output = std::get_if<signature_entry::Output>(&entry)) {
    if (output->value.role != FieldRole::Variable) {
      return fail("causal input/output payload must have algebraic value role");
    }
  } else if (const auto* port = std::get_if<signature_entry::Port>(&entry)) {
    if (std::holds_alternative<port_interface::Signal>(port->value.interface)) {
      return fail("causal interfaces use input/output signature entries");
    }
    if (!port->value.is_public) return fail("signature ports are exposed owned endpoints");
  }
  return {};
}

AstCheck check_component_domain(const AstDomain& domain) {
  const auto* product = std::get_if<domain_geometry::CoordinateProduct>(&domain.geometry);
  if (product == nullptr) {
    return fail("a Component-owned support requires an exact coordinate product");
  }
  if (product->factors.empty()) return fail("a coordinate product requires at least one factor");
  for (const std::string& factor : product->factors) {
    ZT_TRY_VOID(check_identifier(factor, "coordinate factor support"));
  }
  return check_range(domain.range);
}

template <class Definition>
AstResult<Definition> replace_signature(Definition definition,
                                        std::vector<AstSignatureEntry> signature) {
  ZT_TRY_VOID(check_signature_entries(signature));
  definition.signature = std::move(signature);
  return definition;
}

}  // namespace

// ---- checks -----------------------------------------------------------------

AstCheck check_signature_entries(std::span<const AstSignatureEntry> entries) {
  for (const AstSignatureEntry& entry : entries) ZT_TRY_VOID(check_signature_entry(entry));
  return {};
}

AstCheck check_component_body_item(const AstDeclaration& item) {
  switch (declaration_tag(item)) {
    case AstDeclarationTag::Domain:
      return check_component_domain(std::get<declaration::Domain>(item).value);
    case AstDeclarationTag::IndexSet: {
      const AstLet& set = std::get<declaration::IndexSet>(item).value;
      ZT_TRY_VOID(check_nominal_definition(set, "range"));
      return check_range(set.range);
    }
    case AstDeclarationTag::Coordinate: {
      const AstLet& coordinate = std::get<declaration::Coordinate>(item).value;
      ZT_TRY_VOID(check_coordinate_factor(coordinate));
      return check_range(coordinate.range);
    }
    case AstDeclarationTag::Parameter: {
      const AstParameterDeclaration& parameter = std::get<declaration::Parameter>(item).value;
      if (parameter.is_public) return fail("public parameters belong in the signature");
      return check_range(parameter.range);
    }
    case AstDeclarationTag::Port: {
      const AstPortDeclaration& port = std::get<declaration::Port>(item).value;
      if (port.is_public) return fail("public ports belong in the signature");
      return check_range(port.range);
    }
    case AstDeclarationTag::PortFamily: {
      const AstPortFamily& family = std::get<declaration::PortFamily>(item).value;
      ZT_TRY_VOID(validate_port_interface(family.port.interface));
      ZT_TRY_VOID(check_family_binder(family.binder));
      return check_range(family.port.range);
    }
    case AstDeclarationTag::RelationFamily: {
      const AstRelationFamily& family = std::get<declaration::RelationFamily>(item).value;
      ZT_TRY_VOID(check_family_binder(family.binder));
      return check_range(family.relation.range);
    }
    case AstDeclarationTag::BoundaryConnection: {
      const AstBoundaryConnection& connection =
          std::get<declaration::BoundaryConnection>(item).value;
      ZT_TRY_VOID(validate_boundary_connection(connection));
      if (connection.kind == AstConnectionKind::SpatialPeriodic) {
        return fail("a spatial-periodic Connection belongs only to a closed Model");
      }
      return check_range(connection.range);
    }
    case AstDeclarationTag::Let:
      return check_range(std::get<declaration::Let>(item).value.range);
    case AstDeclarationTag::Observable:
      return check_range(std::get<declaration::Observable>(item).value.range);
    case AstDeclarationTag::Field:
      return check_range(std::get<declaration::Field>(item).value.range);
    case AstDeclarationTag::Initial:
      return check_range(std::get<declaration::Initial>(item).value.range);
    case AstDeclarationTag::Clock:
      return check_range(std::get<declaration::Clock>(item).value.range);
    case AstDeclarationTag::Event:
      return check_range(std::get<declaration::Event>(item).value.range);
    case AstDeclarationTag::Relation:
      return check_range(std::get<declaration::Relation>(item).value.range);
    case AstDeclarationTag::Connection:
      return check_range(std::get<declaration::Connection>(item).value.range);
    case AstDeclarationTag::Instance:
      return check_range(std::get<declaration::Instance>(item).value.range);
  }
  return {};
}

// ---- document factory -------------------------------------------------------

AstResult<AstDocument> new_document(std::vector<AstEnum> enums,
                                    std::vector<AstLet> dimension_aliases,
                                    std::vector<AstConnector> connectors,
                                    std::vector<AstComponentDefinition> components,
                                    std::vector<AstPureOperator> operators,
                                    std::vector<AstModelDefinition> models) {
  if (enums.empty() && dimension_aliases.empty() && connectors.empty() && components.empty() &&
      operators.empty() && models.empty()) {
    return fail("a source document requires at least one top-level declaration");
  }
  for (const AstLet& alias : dimension_aliases) {
    if (alias.kind || alias.support || alias.clock) {
      return fail("dimension aliases accept no type, support, or activation assertion");
    }
  }
  AstDocument document;
  document.enums = std::move(enums);
  document.dimension_aliases = std::move(dimension_aliases);
  document.connectors = std::move(connectors);
  document.components = std::move(components);
  document.operators = std::move(operators);
  document.models = std::move(models);
  return document;
}

AstResult<AstDocument> new_document_from_definitions(std::vector<AstEnum> enums,
                                                     std::vector<AstConnector> connectors,
                                                     std::vector<AstComponentDefinition> components,
                                                     std::vector<AstModelDefinition> models) {
  if (enums.empty() && connectors.empty() && components.empty() && models.empty()) {
    return fail("a source document requires at least one top-level declaration");
  }
  AstDocument document;
  document.enums = std::move(enums);
  document.connectors = std::move(connectors);
  document.components = std::move(components);
  document.models = std::move(models);
  return document;
}

AstResult<AstDocument> add_import(AstDocument document, NamePath path,
                                  std::optional<std::string> alias, TextRange range) {
  ZT_TRY_VOID(validate_name_path(path));
  // A valid path has at least one segment.
  std::string alias_text =
      alias ? std::move(*alias) : std::string(path.segment(path.segment_count() - 1));
  std::string checked = ZT_TRY(checked_identifier(std::move(alias_text), "module import alias"));
  ZT_TRY_VOID(check_range(range));
  for (const AstImport& existing : document.imports) {
    if (existing.alias == checked) {
      return fail(fmt::format("duplicate module import alias `{}`", checked));
    }
  }
  document.imports.push_back(AstImport{AstComments{}, std::move(path), std::move(checked), range});
  return document;
}

AstDocument add_enum(AstDocument document, AstEnum declaration) {
  document.enums.push_back(std::move(declaration));
  return document;
}

AstDocument add_record(AstDocument document, AstRecord declaration) {
  document.records.push_back(std::move(declaration));
  return document;
}

AstResult<AstComponentDefinition> set_definition_signature(
    AstComponentDefinition definition, std::vector<AstSignatureEntry> signature) {
  return replace_signature(std::move(definition), std::move(signature));
}

AstResult<AstModelDefinition> set_definition_signature(AstModelDefinition definition,
                                                       std::vector<AstSignatureEntry> signature) {
  return replace_signature(std::move(definition), std::move(signature));
}

TextRange component_item_range(const AstSignatureEntry& entry) {
  return std::visit(
      [](const auto& e) -> TextRange {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, signature_entry::Clock> ||
                      std::is_same_v<E, signature_entry::Property>) {
          return e.range;
        } else if constexpr (std::is_same_v<E, signature_entry::PortFamily>) {
          return e.value.port.range;
        } else {
          return e.value.range;
        }
      },
      entry);
}

AuthoredFieldItem authored_field_item(AuthoredField field) {
  AstFieldDeclaration& declaration = field.declaration;
  switch (field.position) {
    case FieldPosition::Body:
      return AstDeclaration{declaration::Field{std::move(declaration)}};
    case FieldPosition::Field:
      return AstSignatureEntry{signature_entry::Field{std::move(declaration)}};
    case FieldPosition::Input:
      return AstSignatureEntry{signature_entry::Input{std::move(declaration)}};
    case FieldPosition::Output:
      return AstSignatureEntry{signature_entry::Output{std::move(declaration)}};
  }
  return AstDeclaration{declaration::Field{std::move(declaration)}};
}

}  // namespace zentar::lang
