#pragma once
// A model authored as declaration objects instead of source text: a name and
// the declarations in the order given. Declarations refer to each other by
// identity, never by name, so an object left out of the document or built
// elsewhere stays foreign even when a declaration of the same name exists.
// Everything here is immutable once built and shared by reference count.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "core/variant.hpp"
#include "lang/ast/component_items.hpp"
#include "lang/ast/declaration_scope.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/value_projection.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::lang {

// The identity of a Field, Parameter, Observable, PhysicalDomain,
// ConservingPort or Domain object: a handle to its own allocation. Copies
// share it; two separately made objects never compare equal.
class DeclarationIdentity {
 public:
  static DeclarationIdentity fresh();
  // The address that identifies the allocation (a key for identity tables).
  const void* address() const { return handle_.get(); }
  friend bool operator==(const DeclarationIdentity& a, const DeclarationIdentity& b) {
    return a.handle_ == b.handle_;
  }

 private:
  struct Token {
    char unused = 0;
  };
  std::shared_ptr<const Token> handle_;
};

// The exact nominal identity of an Enum, FiniteSpace or IndexSet object.
using NominalIdentity = core::Ulid;

// The record behind one Domain object: a box with one (lower, upper) pair per
// axis, or an oriented side of a parent Domain.
struct DomainObject {
  std::string name;
  bool is_boundary = false;
  BoundarySide side = BoundarySide::Lower;        // boundaries only
  std::uint64_t axis = 0;                         // boundaries only
  std::vector<std::pair<double, double>> bounds;  // boxes only
  std::shared_ptr<const DomainObject> parent;     // boundaries only
  DeclarationIdentity identity;
};
using DomainHandle = std::shared_ptr<const DomainObject>;

// The number of bound pairs of the box at the root of the parent chain.
std::uint64_t domain_ambient_dimension(const DomainObject& domain);

// ---- native expressions ------------------------------------------------------

enum class ReferencedKind : std::uint8_t { Observable = 0, Field = 1, Parameter = 2 };

namespace native_reference {
// An exact enum member used inside the expression.
struct ExactValue {
  core::ValueLiteral value;
};
struct Declaration {
  std::string name;
  DeclarationIdentity identity;
  ReferencedKind kind = ReferencedKind::Field;
};
struct Port {
  std::string name;
  DeclarationIdentity identity;
};
// The Domain of a measure, an integral or a trace.
struct Domain {
  DomainHandle domain;
};
}  // namespace native_reference

using NativeReference = std::variant<native_reference::ExactValue, native_reference::Declaration,
                                     native_reference::Port, native_reference::Domain>;

// A deferred error (a message) or a valid tree of 1 to 256 levels and 1 to
// 1000000 nodes, with everything outside the tree that it mentions. Building
// on an expression never changes it: the root is copied while it is shared.
struct NativeExpression {
  std::variant<std::string, std::shared_ptr<AstExpression>> root;
  std::shared_ptr<const std::vector<NativeReference>> references;
  std::uint64_t depth = 0;
  std::uint64_t node_count = 0;

  const std::string* error() const { return std::get_if<std::string>(&root); }
};

struct NativeEquation {
  NativeExpression lhs;
  NativeExpression rhs;
};

// ---- declarations ----------------------------------------------------------

namespace native {
struct Enum {
  NominalIdentity identity;
  std::vector<std::string> members;
  std::string name;
};
struct FiniteSpace {
  // Absent for an atomic space; the (left, right) factor bases of a product.
  std::optional<std::pair<core::FiniteBasis, core::FiniteBasis>> factors;
  NominalIdentity identity;
  std::vector<std::string> labels;  // atomic spaces only
  std::string name;
};
struct IndexSet {
  NominalIdentity identity;
  std::uint32_t extent = 0;
  std::string name;
};
struct SpatialDomain {
  DomainHandle domain;  // its name is the declaration's name
};
struct PhysicalDomain {
  core::ValueType across_type;
  core::ValueType through_type;
  DeclarationIdentity identity;
  std::string name;
  std::string across_name;
  std::string through_name;
};
struct Field {
  core::ValueType value_type;
  DomainHandle domain;  // the spatial support, may be null
  DeclarationIdentity identity;
  std::string name;
  FieldRole role = FieldRole::Variable;
  SpatialRegularity spatial_regularity = SpatialRegularity::Unspecified;
};
struct Parameter {
  core::ValueLiteral value;
  DomainHandle frame;  // spatial projection context, may be null
  DeclarationIdentity identity;
  std::string name;
};
struct Observable {
  core::ValueType value_type;
  NativeExpression expression;
  DomainHandle output_support;  // may be null
  DeclarationIdentity identity;
  std::string name;
};
struct ConservingPort {
  PhysicalDomain domain;  // a copy sharing the PhysicalDomain's identity
  DeclarationIdentity identity;
  std::string name;
};
struct Relation {
  std::string name;
  std::vector<NativeEquation> equations;
  DomainHandle domain;  // may be null
};
struct Initial {
  std::vector<NativeEquation> equations;
};
struct ConservingConnection {
  std::vector<ConservingPort> ports;  // in the order given to connect
};
}  // namespace native

// Variant order is the kind code (0 to 11).
using NativeDeclaration =
    core::Variant<native::Enum, native::FiniteSpace, native::IndexSet, native::SpatialDomain,
                  native::PhysicalDomain, native::Field, native::Parameter, native::Observable,
                  native::ConservingPort, native::Relation, native::Initial,
                  native::ConservingConnection>;

struct NativeModelDocument {
  std::string name;
  std::vector<NativeDeclaration> declarations;
};

// ---- lookups -----------------------------------------------------------------
//
// Each scans the declarations first to last and answers with the first match.

// "Enum", "FiniteSpace", ... the word messages use for the kind.
std::string_view native_kind_name(const NativeDeclaration& declaration);
// None for Initial and ConservingConnection.
std::optional<std::string_view> native_declaration_name(const NativeDeclaration& declaration);
// "connection[" + the port names sorted bytewise, joined by "," + "]".
std::string connection_path_segment(const native::ConservingConnection& connection);
// The declaration's name, "initial", or the connection segment.
std::string native_declaration_segment(const NativeDeclaration& declaration);

// The basis of an atomic or product space; none for a malformed one.
std::optional<core::FiniteBasis> native_finite_space_basis(const native::FiniteSpace& space);

// One-segment path of the name at 0..0.
std::optional<NamePath> nominal_declaration_name(const NativeModelDocument& document,
                                                 const NominalIdentity& identity, NominalKind kind);
const native::Enum* enum_declaration_for_identity(const NativeModelDocument& document,
                                                  const NominalIdentity& identity,
                                                  NominalKind kind);
std::optional<NamePath> finite_space_name_for_basis(const NativeModelDocument& document,
                                                    const core::FiniteBasis& basis);
// None when the type is not an enum type or agrees with its declaration.
std::optional<std::string> check_registered_enum_type(const NativeModelDocument& document,
                                                      const core::ValueType& type);

// The document as nominal scope, product scope and enum registry.
class NativeDocumentScope final : public NominalDeclarationScope,
                                  public FiniteProductScope,
                                  public EnumRegistry {
 public:
  explicit NativeDocumentScope(const NativeModelDocument& document) : document_(document) {}
  std::optional<NamePath> nominal_name(const core::Ulid& identity, NominalKind kind) const override;
  std::optional<NamePath> finite_product_name(const core::FiniteBasis& basis) const override;
  std::optional<schema::EnumDefinition> enum_declaration(const core::Ulid& identity) const override;

 private:
  const NativeModelDocument& document_;
};

}  // namespace zentar::lang

// Copy, move and destruction of these kinds are compiled once, in
// native_document.cpp.
namespace zentar {
extern template class core::Variant<
    lang::native::Enum, lang::native::FiniteSpace, lang::native::IndexSet,
    lang::native::SpatialDomain, lang::native::PhysicalDomain, lang::native::Field,
    lang::native::Parameter, lang::native::Observable, lang::native::ConservingPort,
    lang::native::Relation, lang::native::Initial, lang::native::ConservingConnection>;
}  // namespace zentar
