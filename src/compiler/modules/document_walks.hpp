#pragma once
// The shared walks over a parsed document, so that the passes that bind,
// resolve or check names see the same sites in the same order: every type
// annotation (the type walk), every root expression (the reading walk),
// every dimension expression including those inside types (the rewriting
// walk), and the valued declarations whose type is bound (the nominal-value
// walk). Visitors keep their own state and diagnostics; the walks keep none
// and cannot fail. Sites are handed out mutable, because the binding passes
// change the document in place; a pass that only reads may walk a copy.
//
// Also the visitor of the type walk that binds Index types to the closed
// Model-local index sets of their owner.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/tree_routines.hpp"
#include "lang/ast/type.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::compiler {

// The name of the pure operator, Component or Model enclosing a site; none
// for records, enumerations, properties and the other top-level
// declarations. Borrowed from the document being walked.
using WalkOwner = std::optional<std::string_view>;

class TypeSiteVisitor {
 public:
  virtual ~TypeSiteVisitor() = default;
  virtual void visit_type(WalkOwner owner, lang::AstType& type) = 0;
};

class ExpressionVisitor {
 public:
  virtual ~ExpressionVisitor() = default;
  // A root expression; the visitor descends into it itself.
  virtual void visit_expression(WalkOwner owner, lang::AstExpression& expression) = 0;
};

// Type sites in this order, each list in declaration order: record member
// types; property contract results; the across then through type of scalar
// Connectors; then per Component, then per Model: the field types of its
// harmonic amplitude declarations, its signature entries, and its typed
// body items (Parameters, Fields, Observables, lets and coordinates written
// with a type, scalar physical Domains across first, typed-signal Ports).
// Only the type node at a site is handed out, never its element types.
void visit_document_types(lang::AstDocument& document, TypeSiteVisitor& visitor);
// The one type of a signature entry, if it has one: Parameters, Fields,
// inputs and outputs always; a Port only with a typed-signal interface.
void visit_signature_entry_type(lang::AstSignatureEntry& entry, WalkOwner owner,
                                TypeSiteVisitor& visitor);

// Every root expression held by a declaration, exactly once, in document
// order within each declaration kind; then the extent expression of every
// array type at a site of the type walk, with the same owners.
void visit_document_expressions(lang::AstDocument& document, ExpressionVisitor& visitor);

// Replaces every dimension expression held by a declaration with the
// rewriter's result and rewrites the dimension expressions inside every
// declared type (record members, operator formals and results, property
// inputs and results, Connectors, signature entries, body items, harmonic
// amplitudes). A replacement is not walked again.
void rewrite_document_dimensions(lang::AstDocument& document,
                                 const lang::DimensionMapping& rewriter);

// A valued declaration whose type is bound: the value is to be typed
// against `type`.
class NominalValueSiteVisitor {
 public:
  virtual ~NominalValueSiteVisitor() = default;
  virtual void visit_value(std::string_view owner, const lang::AstType& type,
                           lang::AstExpression& value) = 0;
};

// Models first, then Components; per definition the signature Parameters
// with a default, then the body Parameters, Observables, lets and
// coordinates with a value, each only when its type carries a binding.
void visit_nominal_value_sites(lang::AstDocument& document, NominalValueSiteVisitor& visitor);

// Closed index sets by name, per owner Model name.
using ClosedModelIndexSets =
    std::map<std::string, std::map<std::string, schema::IndexSetDefinition, std::less<>>,
             std::less<>>;

// Binds an Index type to the set of that name registered for its owner, or
// appends one ZT0603 at the type's range in `source_path`; other types are
// ignored.
void check_local_index_type(const ClosedModelIndexSets& index_sets, std::string_view source_path,
                            WalkOwner owner, lang::AstType& type,
                            std::vector<core::Diagnostic>& diagnostics);

// check_local_index_type as a visitor of the type walk.
class LocalIndexTypeCheck final : public TypeSiteVisitor {
 public:
  LocalIndexTypeCheck(const ClosedModelIndexSets& index_sets, std::string_view source_path,
                      std::vector<core::Diagnostic>& diagnostics)
      : index_sets_(index_sets), source_path_(source_path), diagnostics_(diagnostics) {}
  void visit_type(WalkOwner owner, lang::AstType& type) override {
    check_local_index_type(index_sets_, source_path_, owner, type, diagnostics_);
  }

 private:
  const ClosedModelIndexSets& index_sets_;
  std::string_view source_path_;
  std::vector<core::Diagnostic>& diagnostics_;
};

}  // namespace zentar::compiler
