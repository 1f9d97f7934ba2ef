#include "schema/kernel/typing/inference/typing_contexts.hpp"

#include <type_traits>

#include "schema/kernel/typing/coordinates.hpp"
#include "schema/kernel/typing/driver.hpp"

namespace zentar::schema {

static_assert(KernelTypingContext<RecordMemberTypingContext>);
static_assert(KernelTypingContext<ClosedTypingContext>);
static_assert(KernelTypingContext<ClosedPureApplicationTypingContext>);
static_assert(KernelTypingContext<FieldTraceTypingContext>);
static_assert(KernelTypingContext<VariationTypingContext>);

namespace {

using core::OntologyKind;
using core::RawId;

template <class D>
using SymbolResult = std::expected<ExpressionType<D>, EmptySymbolError>;

std::unexpected<EmptySymbolError> refused() {
  return std::unexpected(EmptySymbolError{});
}

// The definition of kind `R` under (kind, ulid); null when it is missing or
// of another kind.
template <class R>
const R* definition_of(const ModelDefinitionLookup& definitions, OntologyKind kind,
                       const core::Ulid& ulid) {
  const ModelDefinition* found = definitions.definition(RawId{kind, ulid});
  return found ? std::get_if<R>(found) : nullptr;
}

// A coordinate typed by the kernel rule; a refusal of the rule refuses the
// symbol.
SymbolResult<RawId> coordinate_type(const symbol::Coordinate& coordinate,
                                    ExpressionSupport<RawId> support) {
  auto type = type_coordinate_symbol(RawId{OntologyKind::Domain, coordinate.factor},
                                     coordinate.axis, std::optional(std::move(support)));
  if (!type) return refused();
  return std::move(*type);
}

// The dimension of the ambient space a support records (for coordinates,
// which record none, the sum of their factors' axes).
std::uint64_t ambient_dimensions(const ExpressionSupport<RawId>& support) {
  return std::visit(
      [&support](const auto& s) -> std::uint64_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(s)>, support::Coordinates<RawId>>) {
          return support_dimension(support);
        } else {
          return s.dimensions;
        }
      },
      support.value);
}

}  // namespace

std::expected<ExpressionType<UnnamedDomain>, EmptySymbolError>
RecordMemberTypingContext::type_symbol(const ExprSymbol& symbol) const {
  if (const auto* field = std::get_if<symbol::Field>(&symbol.value)) {
    const auto* definition =
        definition_of<model_definition::Field>(*definitions_, OntologyKind::Field, field->id);
    if (definition) return ExpressionType<UnnamedDomain>{definition->value_type, std::nullopt};
  } else if (const auto* parameter = std::get_if<symbol::Parameter>(&symbol.value)) {
    const auto* definition = definition_of<model_definition::Parameter>(
        *definitions_, OntologyKind::Parameter, parameter->id);
    if (definition) {
      return ExpressionType<UnnamedDomain>{definition->value.value_type, std::nullopt};
    }
  }
  return refused();
}

std::expected<ExpressionType<UnnamedDomain>, core::Diagnostic>
ClosedPureApplicationTypingContext::type_symbol(const ExprSymbol&) const {
  return std::unexpected(
      core::new_error_diagnostic("ZT0301", "closed pure application contains a symbol"));
}

std::expected<ExpressionType<RawId>, EmptySymbolError> FieldTraceTypingContext::type_symbol(
    const ExprSymbol& symbol) const {
  if (const auto* field = std::get_if<symbol::Field>(&symbol.value)) {
    if (RawId{OntologyKind::Field, field->id} == field_) {
      return ExpressionType<RawId>{field_type_, domain_support_};
    }
  } else if (const auto* parameter = std::get_if<symbol::Parameter>(&symbol.value)) {
    const auto* definition = definition_of<model_definition::Parameter>(
        *definitions_, OntologyKind::Parameter, parameter->id);
    // Only a real scalar quantity can stand in a trace.
    if (definition && core::literal_real_quantity(definition->value)) {
      return ExpressionType<RawId>{definition->value.value_type, std::nullopt};
    }
  } else if (const auto* coordinate = std::get_if<symbol::Coordinate>(&symbol.value)) {
    if (RawId{OntologyKind::Domain, coordinate->support} == domain_) {
      return coordinate_type(*coordinate, domain_support_);
    }
  }
  return refused();
}

std::expected<ExpressionType<RawId>, EmptySymbolError> VariationTypingContext::type_symbol(
    const ExprSymbol& symbol) const {
  if (const auto* field = std::get_if<symbol::Field>(&symbol.value)) {
    const auto* definition =
        definition_of<model_definition::Field>(*definitions_, OntologyKind::Field, field->id);
    if (definition && domain_ && definition->defined_on &&
        RawId{OntologyKind::Domain, *definition->defined_on} == *domain_) {
      return ExpressionType<RawId>{
          definition->value_type,
          ExpressionSupport<RawId>{support::Volume<RawId>{*domain_, ambient_dimensions(support_)}}};
    }
  } else if (const auto* parameter = std::get_if<symbol::Parameter>(&symbol.value)) {
    const auto* definition = definition_of<model_definition::Parameter>(
        *definitions_, OntologyKind::Parameter, parameter->id);
    if (definition) return ExpressionType<RawId>{definition->value.value_type, std::nullopt};
  } else if (const auto* observable = std::get_if<symbol::Observable>(&symbol.value)) {
    const auto* definition = definition_of<model_definition::Observable>(
        *definitions_, OntologyKind::Observable, observable->id);
    if (definition) return ExpressionType<RawId>{definition->value_type, std::nullopt};
  } else if (const auto* coordinate = std::get_if<symbol::Coordinate>(&symbol.value)) {
    const RawId domain{OntologyKind::Domain, coordinate->support};
    if (domain == support_anchor(support_)) return coordinate_type(*coordinate, support_);
    // On a boundary, the coordinates of the parent volume stay reachable.
    if (const auto* boundary = std::get_if<support::Boundary<RawId>>(&support_.value);
        boundary && domain == boundary->parent) {
      return coordinate_type(*coordinate, ExpressionSupport<RawId>{support::Volume<RawId>{
                                              boundary->parent, boundary->dimensions}});
    }
  }
  return refused();
}

std::optional<ExpressionSupport<RawId>> VariationTypingContext::domain_support(
    const core::Ulid& domain) const {
  if (RawId{OntologyKind::Domain, domain} == support_anchor(support_)) return support_;
  return std::nullopt;
}

}  // namespace zentar::schema
