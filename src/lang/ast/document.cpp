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

// ---- debug renderings -------------------------------------------------------

std::string_view debug_name(AstDeclarationTag value) {
  switch (value) {
    case AstDeclarationTag::Domain:
      return "Domain";
    case AstDeclarationTag::IndexSet:
      return "IndexSet";
    case AstDeclarationTag::Let:
      return "Let";
    case AstDeclarationTag::Coordinate:
      return "Coordinate";
    case AstDeclarationTag::Parameter:
      return "Parameter";
    case AstDeclarationTag::Observable:
      return "Observable";
    case AstDeclarationTag::Port:
      return "Port";
    case AstDeclarationTag::PortFamily:
      return "PortFamily";
    case AstDeclarationTag::Field:
      return "Field";
    case AstDeclarationTag::Initial:
      return "Initial";
    case AstDeclarationTag::Clock:
      return "Clock";
    case AstDeclarationTag::Event:
      return "Event";
    case AstDeclarationTag::Relation:
      return "Relation";
    case AstDeclarationTag::RelationFamily:
      return "RelationFamily";
    case AstDeclarationTag::Connection:
      return "Connection";
    case AstDeclarationTag::BoundaryConnection:
      return "BoundaryConnection";
    case AstDeclarationTag::Instance:
      return "Instance";
  }
  return "?";
}

std::string_view debug_name(AstModelItemTag value) {
  switch (value) {
    case AstModelItemTag::IndexSet:
      return "IndexSet";
    case AstModelItemTag::Domain:
      return "Domain";
    case AstModelItemTag::Field:
      return "Field";
    case AstModelItemTag::Initial:
      return "Initial";
    case AstModelItemTag::Parameter:
      return "Parameter";
    case AstModelItemTag::Observable:
      return "Observable";
    case AstModelItemTag::Let:
      return "Let";
    case AstModelItemTag::Coordinate:
      return "Coordinate";
    case AstModelItemTag::Port:
      return "Port";
    case AstModelItemTag::Clock:
      return "Clock";
    case AstModelItemTag::Event:
      return "Event";
    case AstModelItemTag::Relation:
      return "Relation";
    case AstModelItemTag::RelationFamily:
      return "RelationFamily";
    case AstModelItemTag::Connection:
      return "Connection";
    case AstModelItemTag::BoundaryConnection:
      return "BoundaryConnection";
    case AstModelItemTag::Instance:
      return "Instance";
  }
  return "?";
}

std::string_view debug_name(AstSignatureEntryTag value) {
  switch (value) {
    case AstSignatureEntryTag::Parameter:
      return "Parameter";
    case AstSignatureEntryTag::Support:
      return "Support";
    case AstSignatureEntryTag::Field:
      return "Field";
    case AstSignatureEntryTag::Clock:
      return "Clock";
    case AstSignatureEntryTag::Property:
      return "Property";
    case AstSignatureEntryTag::Input:
      return "Input";
    case AstSignatureEntryTag::Output:
      return "Output";
    case AstSignatureEntryTag::Port:
      return "Port";
    case AstSignatureEntryTag::PortFamily:
      return "PortFamily";
  }
  return "?";
}

ZT_DEBUG_TUPLE(declaration::Domain, value)
ZT_DEBUG_TUPLE(declaration::IndexSet, value)
ZT_DEBUG_TUPLE(declaration::Let, value)
ZT_DEBUG_TUPLE(declaration::Coordinate, value)
ZT_DEBUG_TUPLE(declaration::Parameter, value)
ZT_DEBUG_TUPLE(declaration::Observable, value)
ZT_DEBUG_TUPLE(declaration::Port, value)
ZT_DEBUG_TUPLE(declaration::PortFamily, value)
ZT_DEBUG_TUPLE(declaration::Field, value)
ZT_DEBUG_TUPLE(declaration::Initial, value)
ZT_DEBUG_TUPLE(declaration::Clock, value)
ZT_DEBUG_TUPLE(declaration::Event, value)
ZT_DEBUG_TUPLE(declaration::Relation, value)
ZT_DEBUG_TUPLE(declaration::RelationFamily, value)
ZT_DEBUG_TUPLE(declaration::Connection, value)
ZT_DEBUG_TUPLE(declaration::BoundaryConnection, value)
ZT_DEBUG_TUPLE(declaration::Instance, value)

ZT_DEBUG_TUPLE(model_item::IndexSet, value)
ZT_DEBUG_TUPLE(model_item::Domain, value)
ZT_DEBUG_TUPLE(model_item::Field, value)
ZT_DEBUG_TUPLE(model_item::Initial, value)
ZT_DEBUG_TUPLE(model_item::Parameter, value)
ZT_DEBUG_TUPLE(model_item::Observable, value)
ZT_DEBUG_TUPLE(model_item::Let, value)
ZT_DEBUG_TUPLE(model_item::Coordinate, value)
ZT_DEBUG_TUPLE(model_item::Port, value)
ZT_DEBUG_TUPLE(model_item::Clock, value)
ZT_DEBUG_TUPLE(model_item::Event, value)
ZT_DEBUG_TUPLE(model_item::Relation, value)
ZT_DEBUG_TUPLE(model_item::RelationFamily, value)
ZT_DEBUG_TUPLE(model_item::Connection, value)
ZT_DEBUG_TUPLE(model_item::BoundaryConnection, value)
ZT_DEBUG_TUPLE(model_item::Instance, value)

ZT_DEBUG_TUPLE(signature_entry::Parameter, value)
ZT_DEBUG_TUPLE(signature_entry::Support, value)
ZT_DEBUG_TUPLE(signature_entry::Field, value)
ZT_DEBUG_RECORD(signature_entry::Clock, metadata, name, range)
ZT_DEBUG_RECORD(signature_entry::Property, metadata, name, contract, range)
ZT_DEBUG_TUPLE(signature_entry::Input, value)
ZT_DEBUG_TUPLE(signature_entry::Output, value)
ZT_DEBUG_TUPLE(signature_entry::Port, value)
ZT_DEBUG_TUPLE(signature_entry::PortFamily, value)

namespace {

// Both definition kinds render under their one declared name; the body
// items tell them apart.
template <class Item>
void write_definition(core::DebugOut& out, const AstDefinition<Item>& value) {
  out.begin_record("AstDefinition");
  out.field("metadata");
  debug_write(out, value.metadata);
  out.field("name");
  debug_write(out, value.name);
  out.field("signature");
  debug_write(out, value.signature);
  out.field("body");
  debug_write(out, value.body);
  out.field("formulations");
  debug_write(out, value.formulations);
  out.field("range");
  debug_write(out, value.range);
  out.field("is_public");
  debug_write(out, value.is_public);
  out.end_record();
}

}  // namespace

void debug_write(core::DebugOut& out, const AstComponentDefinition& value) {
  write_definition(out, value);
}
void debug_write(core::DebugOut& out, const AstModelDefinition& value) {
  write_definition(out, value);
}

ZT_DEBUG_RECORD(AstImport, metadata, path, alias, range)
ZT_DEBUG_RECORD(AstDocument, metadata, imports, records, enums, spaces, dimension_aliases,
                property_contracts, property_releases, materials, connectors, components, operators,
                models)

AstDocument::AstDocument() = default;
AstDocument::AstDocument(const AstDocument&) = default;
AstDocument::AstDocument(AstDocument&&) noexcept = default;
AstDocument& AstDocument::operator=(const AstDocument&) = default;
AstDocument& AstDocument::operator=(AstDocument&&) noexcept = default;
AstDocument::~AstDocument() = default;
bool operator==(const AstDocument&, const AstDocument&) = default;

}  // namespace zentar::lang

namespace zentar {
template class core::Variant<
    lang::declaration::Domain, lang::declaration::IndexSet, lang::declaration::Let,
    lang::declaration::Coordinate, lang::declaration::Parameter, lang::declaration::Observable,
    lang::declaration::Port, lang::declaration::PortFamily, lang::declaration::Field,
    lang::declaration::Initial, lang::declaration::Clock, lang::declaration::Event,
    lang::declaration::Relation, lang::declaration::RelationFamily, lang::declaration::Connection,
    lang::declaration::BoundaryConnection, lang::declaration::Instance>;
}  // namespace zentar
