#pragma once
// The typing contexts of the layers that type graphs outside an admitted
// semantic program: record members, closed finite-operation and pure
// application evaluation, field traces and functional variations of
// formulations. Each one fixes how Symbol nodes are typed and which boundary
// supports Trace and NormalComponent nodes find; the dispatch and the rules
// are the same for all (the program's own contexts are in
// typing/semantic_symbols.hpp). A context is built for one typing run, only
// read during it, and hands out copies, never references into itself.

#include <expected>
#include <optional>
#include <utility>
#include <variant>

#include "core/diagnostic.hpp"
#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// What these contexts read of a model's kernel definitions.
namespace model_definition {
struct Field {
  core::ValueType value_type;            // declared
  std::optional<core::Ulid> defined_on;  // the Domain the Field is defined on
};
struct Parameter {
  core::ValueLiteral value;  // declared; its type is the Parameter's type
};
struct Observable {
  core::ValueType value_type;  // declared
};
// A definition of any other kind.
struct Other {};
}  // namespace model_definition

using ModelDefinition = std::variant<model_definition::Field, model_definition::Parameter,
                                     model_definition::Observable, model_definition::Other>;

// The model's definitions by node key; the kind is part of the key, so a
// Field looked up under a Parameter's ULID is not found. The model owns the
// definitions and outlives every typing run that reads them.
class ModelDefinitionLookup {
 public:
  // Null when the model has no definition under `key`.
  virtual const ModelDefinition* definition(const core::RawId& key) const = 0;

 protected:
  ~ModelDefinitionLookup() = default;
};

// Record members: Field and Parameter symbols by their declared value types,
// without support; supports never name Domains here.
class RecordMemberTypingContext {
 public:
  using Domain = UnnamedDomain;
  using SymbolError = EmptySymbolError;

  explicit RecordMemberTypingContext(const ModelDefinitionLookup& definitions)
      : definitions_(&definitions) {}

  std::expected<ExpressionType<UnnamedDomain>, EmptySymbolError> type_symbol(
      const ExprSymbol& symbol) const;
  std::optional<ExpressionSupport<UnnamedDomain>> domain_support(const core::Ulid&) const {
    return std::nullopt;
  }

 private:
  const ModelDefinitionLookup* definitions_;
};

// Closed finite-operation expressions (evaluation of finite maps, compile-time
// finite operations): every symbol is refused without detail.
class ClosedTypingContext {
 public:
  using Domain = UnnamedDomain;
  using SymbolError = EmptySymbolError;

  std::expected<ExpressionType<UnnamedDomain>, EmptySymbolError> type_symbol(
      const ExprSymbol&) const {
    return std::unexpected(EmptySymbolError{});
  }
  std::optional<ExpressionSupport<UnnamedDomain>> domain_support(const core::Ulid&) const {
    return std::nullopt;
  }
};

// Closed pure-operator applications: every symbol is refused with the ZT0301
// diagnostic "closed pure application contains a symbol".
class ClosedPureApplicationTypingContext {
 public:
  using Domain = UnnamedDomain;
  using SymbolError = core::Diagnostic;

  std::expected<ExpressionType<UnnamedDomain>, core::Diagnostic> type_symbol(
      const ExprSymbol& symbol) const;
  std::optional<ExpressionSupport<UnnamedDomain>> domain_support(const core::Ulid&) const {
    return std::nullopt;
  }
};

// The native field trace of one Field: that Field on its Domain's support,
// Parameters holding a real scalar quantity, and the coordinates of that
// Domain. No boundary supports.
class FieldTraceTypingContext {
 public:
  using Domain = core::RawId;
  using SymbolError = EmptySymbolError;

  FieldTraceTypingContext(const ModelDefinitionLookup& definitions, core::RawId domain,
                          ExpressionSupport<core::RawId> domain_support, core::RawId field,
                          core::ValueType field_type)
      : definitions_(&definitions),
        domain_(domain),
        domain_support_(std::move(domain_support)),
        field_(field),
        field_type_(std::move(field_type)) {}

  std::expected<ExpressionType<core::RawId>, EmptySymbolError> type_symbol(
      const ExprSymbol& symbol) const;
  std::optional<ExpressionSupport<core::RawId>> domain_support(const core::Ulid&) const {
    return std::nullopt;
  }

 private:
  const ModelDefinitionLookup* definitions_;
  core::RawId domain_;
  ExpressionSupport<core::RawId> domain_support_;
  core::RawId field_;
  core::ValueType field_type_;
};

// A functional variation over `domain` (the volume the variation lives on,
// when there is one), integrated over `support` (that volume or one of its
// boundaries). Fields defined on `domain` live on its volume; coordinates of
// the support's Domain, or of a boundary support's parent, are typed against
// that support or the parent's volume; the support is the one boundary scope
// a Trace or NormalComponent can find.
class VariationTypingContext {
 public:
  using Domain = core::RawId;
  using SymbolError = EmptySymbolError;

  VariationTypingContext(const ModelDefinitionLookup& definitions,
                         std::optional<core::RawId> domain, ExpressionSupport<core::RawId> support)
      : definitions_(&definitions), domain_(domain), support_(std::move(support)) {}

  std::expected<ExpressionType<core::RawId>, EmptySymbolError> type_symbol(
      const ExprSymbol& symbol) const;
  std::optional<ExpressionSupport<core::RawId>> domain_support(const core::Ulid& domain) const;

 private:
  const ModelDefinitionLookup* definitions_;
  std::optional<core::RawId> domain_;
  ExpressionSupport<core::RawId> support_;
};

}  // namespace zentar::schema
