#include "lang/ast/document.hpp"

#include "core/debug.hpp"

namespace zentar::lang {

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

}  // namespace zentar::lang
