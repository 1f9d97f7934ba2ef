#pragma once
// The top of the syntax tree: the document one source unit (or one authored
// module) becomes, its imports, the Component and Model definitions with
// their signatures and body items, and the document factory.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/debug.hpp"
#include "core/variant.hpp"
#include "lang/ast/comments.hpp"
#include "lang/ast/compile_time.hpp"
#include "lang/ast/component_items.hpp"
#include "lang/ast/formulation.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/port.hpp"
#include "lang/ast/relation.hpp"
#include "lang/ast/top_level.hpp"

namespace zentar::lang {

// ---- Component body items ---------------------------------------------------
//
// Every alternative holds its payload record in `value`; the payload carries
// the item's metadata and range (a family carries them in its port or
// relation).

namespace declaration {
// Always a coordinate product in a Component.
struct Domain {
  AstDomain value;
  friend bool operator==(const Domain&, const Domain&) = default;
};
// The value calls "range".
struct IndexSet {
  AstLet value;
  friend bool operator==(const IndexSet&, const IndexSet&) = default;
};
struct Let {
  AstLet value;
  friend bool operator==(const Let&, const Let&) = default;
};
// The value is the coordinate factor.
struct Coordinate {
  AstLet value;
  friend bool operator==(const Coordinate&, const Coordinate&) = default;
};
// Never public in a body: public Parameters belong in the signature.
struct Parameter {
  AstParameterDeclaration value;
  friend bool operator==(const Parameter&, const Parameter&) = default;
};
struct Observable {
  AstObservable value;
  friend bool operator==(const Observable&, const Observable&) = default;
};
struct Port {
  AstPortDeclaration value;
  friend bool operator==(const Port&, const Port&) = default;
};
struct PortFamily {
  AstPortFamily value;
  friend bool operator==(const PortFamily&, const PortFamily&) = default;
};
struct Field {
  AstFieldDeclaration value;
  friend bool operator==(const Field&, const Field&) = default;
};
struct Initial {
  AstInitial value;
  friend bool operator==(const Initial&, const Initial&) = default;
};
struct Clock {
  AstClockDomain value;
  friend bool operator==(const Clock&, const Clock&) = default;
};
struct Event {
  AstEvent value;
  friend bool operator==(const Event&, const Event&) = default;
};
// A relation without an equation list is a law.
struct Relation {
  AstRelation value;
  friend bool operator==(const Relation&, const Relation&) = default;
};
struct RelationFamily {
  AstRelationFamily value;
  friend bool operator==(const RelationFamily&, const RelationFamily&) = default;
};
struct Connection {
  AstConnection value;
  friend bool operator==(const Connection&, const Connection&) = default;
};
struct BoundaryConnection {
  AstBoundaryConnection value;
  friend bool operator==(const BoundaryConnection&, const BoundaryConnection&) = default;
};
struct Instance {
  AstInstance value;
  friend bool operator==(const Instance&, const Instance&) = default;
};
}  // namespace declaration

// One Component body item. Variant order is the tag (0 to 16).
using AstDeclaration =
    core::Variant<declaration::Domain, declaration::IndexSet, declaration::Let,
                  declaration::Coordinate, declaration::Parameter, declaration::Observable,
                  declaration::Port, declaration::PortFamily, declaration::Field,
                  declaration::Initial, declaration::Clock, declaration::Event,
                  declaration::Relation, declaration::RelationFamily, declaration::Connection,
                  declaration::BoundaryConnection, declaration::Instance>;

enum class AstDeclarationTag : std::uint8_t {
  Domain,
  IndexSet,
  Let,
  Coordinate,
  Parameter,
  Observable,
  Port,
  PortFamily,
  Field,
  Initial,
  Clock,
  Event,
  Relation,
  RelationFamily,
  Connection,
  BoundaryConnection,
  Instance,
};

inline AstDeclarationTag declaration_tag(const AstDeclaration& item) {
  return static_cast<AstDeclarationTag>(item.index());
}

// ---- Model body items -------------------------------------------------------

namespace model_item {
struct IndexSet {
  AstLet value;
  friend bool operator==(const IndexSet&, const IndexSet&) = default;
};
// Any geometry.
struct Domain {
  AstDomain value;
  friend bool operator==(const Domain&, const Domain&) = default;
};
struct Field {
  AstFieldDeclaration value;
  friend bool operator==(const Field&, const Field&) = default;
};
struct Initial {
  AstInitial value;
  friend bool operator==(const Initial&, const Initial&) = default;
};
// Always with a value, never public.
struct Parameter {
  AstModelParameter value;
  friend bool operator==(const Parameter&, const Parameter&) = default;
};
struct Observable {
  AstObservable value;
  friend bool operator==(const Observable&, const Observable&) = default;
};
struct Let {
  AstLet value;
  friend bool operator==(const Let&, const Let&) = default;
};
struct Coordinate {
  AstLet value;
  friend bool operator==(const Coordinate&, const Coordinate&) = default;
};
// A Model has no signature to expose a port through, so the record's public
// flag is not meaningful here and stays false.
struct Port {
  AstPortDeclaration value;
  friend bool operator==(const Port&, const Port&) = default;
};
struct Clock {
  AstClockDomain value;
  friend bool operator==(const Clock&, const Clock&) = default;
};
struct Event {
  AstEvent value;
  friend bool operator==(const Event&, const Event&) = default;
};
struct Relation {
  AstRelation value;
  friend bool operator==(const Relation&, const Relation&) = default;
};
struct RelationFamily {
  AstRelationFamily value;
  friend bool operator==(const RelationFamily&, const RelationFamily&) = default;
};
struct Connection {
  AstConnection value;
  friend bool operator==(const Connection&, const Connection&) = default;
};
struct BoundaryConnection {
  AstBoundaryConnection value;
  friend bool operator==(const BoundaryConnection&, const BoundaryConnection&) = default;
};
struct Instance {
  AstInstance value;
  friend bool operator==(const Instance&, const Instance&) = default;
};
}  // namespace model_item

// One Model body item. Variant order is the tag (0 to 15); it differs from
// the Component order.
using AstModelItem =
    core::Variant<model_item::IndexSet, model_item::Domain, model_item::Field, model_item::Initial,
                  model_item::Parameter, model_item::Observable, model_item::Let,
                  model_item::Coordinate, model_item::Port, model_item::Clock, model_item::Event,
                  model_item::Relation, model_item::RelationFamily, model_item::Connection,
                  model_item::BoundaryConnection, model_item::Instance>;

enum class AstModelItemTag : std::uint8_t {
  IndexSet,
  Domain,
  Field,
  Initial,
  Parameter,
  Observable,
  Let,
  Coordinate,
  Port,
  Clock,
  Event,
  Relation,
  RelationFamily,
  Connection,
  BoundaryConnection,
  Instance,
};

inline AstModelItemTag model_item_tag(const AstModelItem& item) {
  return static_cast<AstModelItemTag>(item.index());
}

// ---- signature entries ------------------------------------------------------

namespace signature_entry {
// Public: a requirement, its value the default.
struct Parameter {
  AstParameterDeclaration value;
  friend bool operator==(const Parameter&, const Parameter&) = default;
};
struct Support {
  AstSupportSlot value;
  friend bool operator==(const Support&, const Support&) = default;
};
struct Field {
  AstFieldDeclaration value;
  friend bool operator==(const Field&, const Field&) = default;
};
// clock NAME: periodic, the requirement of a periodic clock.
struct Clock {
  AstComments metadata;
  std::string name;
  TextRange range;
  friend bool operator==(const Clock&, const Clock&) = default;
};
// property NAME: CONTRACT
struct Property {
  AstComments metadata;
  std::string name;
  NamePath contract;
  TextRange range;
  friend bool operator==(const Property&, const Property&) = default;
};
// Role Variable.
struct Input {
  AstFieldDeclaration value;
  friend bool operator==(const Input&, const Input&) = default;
};
// Role Variable.
struct Output {
  AstFieldDeclaration value;
  friend bool operator==(const Output&, const Output&) = default;
};
// Public and never Signal: causal interfaces are Input and Output entries.
struct Port {
  AstPortDeclaration value;
  friend bool operator==(const Port&, const Port&) = default;
};
struct PortFamily {
  AstPortFamily value;
  friend bool operator==(const PortFamily&, const PortFamily&) = default;
};
}  // namespace signature_entry

// One entry of a definition's signature. Variant order is the tag (0 to 8).
using AstSignatureEntry =
    core::Variant<signature_entry::Parameter, signature_entry::Support, signature_entry::Field,
                  signature_entry::Clock, signature_entry::Property, signature_entry::Input,
                  signature_entry::Output, signature_entry::Port, signature_entry::PortFamily>;

enum class AstSignatureEntryTag : std::uint8_t {
  Parameter,
  Support,
  Field,
  Clock,
  Property,
  Input,
  Output,
  Port,
  PortFamily,
};

inline AstSignatureEntryTag signature_entry_tag(const AstSignatureEntry& entry) {
  return static_cast<AstSignatureEntryTag>(entry.index());
}

// ---- definitions and the document -------------------------------------------

// A Component (Item = AstDeclaration) or a Model (Item = AstModelItem): two
// distinct types with one field list.
template <class Item>
struct AstDefinition {
  AstComments metadata;
  std::string name;
  std::vector<AstSignatureEntry> signature;
  std::vector<Item> body;
  std::vector<AstFormulation> formulations;
  TextRange range;
  bool is_public = false;
  friend bool operator==(const AstDefinition&, const AstDefinition&) = default;
};

using AstComponentDefinition = AstDefinition<AstDeclaration>;
using AstModelDefinition = AstDefinition<AstModelItem>;

// import PATH [as ALIAS]; never public.
struct AstImport {
  AstComments metadata;
  NamePath path;
  std::string alias;  // the path's last segment when the author gives none
  TextRange range;
  friend bool operator==(const AstImport&, const AstImport&) = default;
};

// Every list keeps the order its items were added in (parse order or call
// order); nothing here sorts or deduplicates them. Copy, move, destruction
// and == are compiled once, in document.cpp.
struct AstDocument {
  AstDocument();
  AstDocument(const AstDocument& other);
  AstDocument(AstDocument&& other) noexcept;
  AstDocument& operator=(const AstDocument& other);
  AstDocument& operator=(AstDocument&& other) noexcept;
  ~AstDocument();

  AstComments metadata;
  std::vector<AstImport> imports;
  std::vector<AstRecord> records;
  std::vector<AstEnum> enums;
  std::vector<AstLet> spaces;             // finite spaces and finite products
  std::vector<AstLet> dimension_aliases;  // never with a type, support or clock
  std::vector<AstPropertyContract> property_contracts;
  std::vector<AstPropertyRelease> property_releases;
  std::vector<AstMaterial> materials;
  std::vector<AstConnector> connectors;
  std::vector<AstComponentDefinition> components;
  std::vector<AstPureOperator> operators;
  std::vector<AstModelDefinition> models;
  friend bool operator==(const AstDocument&, const AstDocument&);
};

// ---- checks -----------------------------------------------------------------

// Per entry in order: the range, the name (role "signature name"), then the
// kind's own rule.
AstCheck check_signature_entries(std::span<const AstSignatureEntry> entries);

// One Component body item, by kind; the component definition factory runs it
// on every item after the signature has passed.
AstCheck check_component_body_item(const AstDeclaration& item);

// ---- document factory -------------------------------------------------------

// Refuses a document without enums, dimension aliases, connectors,
// components, operators and models, and a dimension alias with an assertion.
AstResult<AstDocument> new_document(std::vector<AstEnum> enums,
                                    std::vector<AstLet> dimension_aliases,
                                    std::vector<AstConnector> connectors,
                                    std::vector<AstComponentDefinition> components,
                                    std::vector<AstPureOperator> operators,
                                    std::vector<AstModelDefinition> models);
AstResult<AstDocument> new_document_from_definitions(std::vector<AstEnum> enums,
                                                     std::vector<AstConnector> connectors,
                                                     std::vector<AstComponentDefinition> components,
                                                     std::vector<AstModelDefinition> models);

// The alias defaults to the path's last segment and is unique in the
// document; the import has empty metadata.
AstResult<AstDocument> add_import(AstDocument document, NamePath path,
                                  std::optional<std::string> alias, TextRange range);
// The enumeration and the record come checked from their own factories.
AstDocument add_enum(AstDocument document, AstEnum declaration);
AstDocument add_record(AstDocument document, AstRecord declaration);

// Checks the entries with check_signature_entries, then replaces the
// signature.
AstResult<AstComponentDefinition> set_definition_signature(
    AstComponentDefinition definition, std::vector<AstSignatureEntry> signature);
AstResult<AstModelDefinition> set_definition_signature(AstModelDefinition definition,
                                                       std::vector<AstSignatureEntry> signature);

// The one range every entry kind holds.
TextRange component_item_range(const AstSignatureEntry& entry);

// What an authored field declaration becomes: a Field body item, or a Field,
// Input or Output signature entry.
using AuthoredFieldItem = std::variant<AstDeclaration, AstSignatureEntry>;
AuthoredFieldItem authored_field_item(AuthoredField field);

// ---- debug renderings -------------------------------------------------------

std::string_view debug_name(AstDeclarationTag value);
std::string_view debug_name(AstModelItemTag value);
std::string_view debug_name(AstSignatureEntryTag value);

void debug_write(core::DebugOut& out, const declaration::Domain& value);
void debug_write(core::DebugOut& out, const declaration::IndexSet& value);
void debug_write(core::DebugOut& out, const declaration::Let& value);
void debug_write(core::DebugOut& out, const declaration::Coordinate& value);
void debug_write(core::DebugOut& out, const declaration::Parameter& value);
void debug_write(core::DebugOut& out, const declaration::Observable& value);
void debug_write(core::DebugOut& out, const declaration::Port& value);
void debug_write(core::DebugOut& out, const declaration::PortFamily& value);
void debug_write(core::DebugOut& out, const declaration::Field& value);
void debug_write(core::DebugOut& out, const declaration::Initial& value);
void debug_write(core::DebugOut& out, const declaration::Clock& value);
void debug_write(core::DebugOut& out, const declaration::Event& value);
void debug_write(core::DebugOut& out, const declaration::Relation& value);
void debug_write(core::DebugOut& out, const declaration::RelationFamily& value);
void debug_write(core::DebugOut& out, const declaration::Connection& value);
void debug_write(core::DebugOut& out, const declaration::BoundaryConnection& value);
void debug_write(core::DebugOut& out, const declaration::Instance& value);

void debug_write(core::DebugOut& out, const model_item::IndexSet& value);
void debug_write(core::DebugOut& out, const model_item::Domain& value);
void debug_write(core::DebugOut& out, const model_item::Field& value);
void debug_write(core::DebugOut& out, const model_item::Initial& value);
void debug_write(core::DebugOut& out, const model_item::Parameter& value);
void debug_write(core::DebugOut& out, const model_item::Observable& value);
void debug_write(core::DebugOut& out, const model_item::Let& value);
void debug_write(core::DebugOut& out, const model_item::Coordinate& value);
void debug_write(core::DebugOut& out, const model_item::Port& value);
void debug_write(core::DebugOut& out, const model_item::Clock& value);
void debug_write(core::DebugOut& out, const model_item::Event& value);
void debug_write(core::DebugOut& out, const model_item::Relation& value);
void debug_write(core::DebugOut& out, const model_item::RelationFamily& value);
void debug_write(core::DebugOut& out, const model_item::Connection& value);
void debug_write(core::DebugOut& out, const model_item::BoundaryConnection& value);
void debug_write(core::DebugOut& out, const model_item::Instance& value);

void debug_write(core::DebugOut& out, const signature_entry::Parameter& value);
void debug_write(core::DebugOut& out, const signature_entry::Support& value);
void debug_write(core::DebugOut& out, const signature_entry::Field& value);
void debug_write(core::DebugOut& out, const signature_entry::Clock& value);
void debug_write(core::DebugOut& out, const signature_entry::Property& value);
void debug_write(core::DebugOut& out, const signature_entry::Input& value);
void debug_write(core::DebugOut& out, const signature_entry::Output& value);
void debug_write(core::DebugOut& out, const signature_entry::Port& value);
void debug_write(core::DebugOut& out, const signature_entry::PortFamily& value);

void debug_write(core::DebugOut& out, const AstComponentDefinition& value);
void debug_write(core::DebugOut& out, const AstModelDefinition& value);
void debug_write(core::DebugOut& out, const AstImport& value);
void debug_write(core::DebugOut& out, const AstDocument& value);

// The alternatives' renderings are declared in lang, not beside the types:
// these let the core kit's containers and variants find them by argument.
namespace declaration {
using lang::debug_write;
}  // namespace declaration
namespace model_item {
using lang::debug_write;
}  // namespace model_item
namespace signature_entry {
using lang::debug_write;
}  // namespace signature_entry

}  // namespace zentar::lang

// Copy, move, destruction and == of these kinds are compiled once: the
// declarations in document.cpp, the Model body items in module_state.cpp and
// the signature entries in queries.cpp.
namespace zentar {
extern template class core::Variant<
    lang::declaration::Domain, lang::declaration::IndexSet, lang::declaration::Let,
    lang::declaration::Coordinate, lang::declaration::Parameter, lang::declaration::Observable,
    lang::declaration::Port, lang::declaration::PortFamily, lang::declaration::Field,
    lang::declaration::Initial, lang::declaration::Clock, lang::declaration::Event,
    lang::declaration::Relation, lang::declaration::RelationFamily, lang::declaration::Connection,
    lang::declaration::BoundaryConnection, lang::declaration::Instance>;
extern template class core::Variant<
    lang::model_item::IndexSet, lang::model_item::Domain, lang::model_item::Field,
    lang::model_item::Initial, lang::model_item::Parameter, lang::model_item::Observable,
    lang::model_item::Let, lang::model_item::Coordinate, lang::model_item::Port,
    lang::model_item::Clock, lang::model_item::Event, lang::model_item::Relation,
    lang::model_item::RelationFamily, lang::model_item::Connection,
    lang::model_item::BoundaryConnection, lang::model_item::Instance>;
extern template class core::Variant<
    lang::signature_entry::Parameter, lang::signature_entry::Support, lang::signature_entry::Field,
    lang::signature_entry::Clock, lang::signature_entry::Property, lang::signature_entry::Input,
    lang::signature_entry::Output, lang::signature_entry::Port, lang::signature_entry::PortFamily>;
}  // namespace zentar
