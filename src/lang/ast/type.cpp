#include "lang/ast/type.hpp"

#include <utility>

#include "core/core_debug.hpp"
#include "lang/ast/decimal.hpp"

namespace zentar::lang {
namespace {

constexpr std::uint64_t kMaxArrayExtent = 4'294'967'295;
constexpr std::size_t kMaxSourceArrayAxes = 255;
constexpr std::size_t kMaxSourceSpatialAxes = 4;

AstConstructionError fail(const char* message) {
  return construction_error(message);
}

// Vector, tensor, coordinates and map components are scalars: a name, an
// index or a scalar leaf.
AstCheck check_element_rule(const AstType& element) {
  const AstTypeTag tag = element.tag();
  if (tag == AstTypeTag::Named || tag == AstTypeTag::Index || tag == AstTypeTag::Scalar) return {};
  return std::unexpected(fail("vector and tensor components require a scalar type"));
}

// `elements` never exceeds 65536 before the product, so the product of it
// and a 32-bit extent fits in 64 bits.
AstCheck multiply_elements(std::uint64_t& elements, std::uint64_t extent) {
  elements *= extent;
  if (elements > kMaxTypeComponents) {
    return std::unexpected(
        fail("source resource limit exceeded: mathematical type has more than 65536 elements"));
  }
  return {};
}

AstCheck check_extent(std::uint64_t& elements, std::uint32_t extent) {
  if (extent == 0) return std::unexpected(fail("type extent must be a positive u32 integer"));
  return multiply_elements(elements, extent);
}

const DecimalLiteral* number_literal(const AstExpression& expression) {
  const auto* number = std::get_if<expr::Number>(&expression.kind);
  return number == nullptr ? nullptr : &number->value;
}

// Boolean and integer types carry the dimension 1, written as any integral
// literal of value one ("1" or "1.0").
bool is_literal_one(const AstExpression& dimension) {
  const DecimalLiteral* literal = number_literal(dimension);
  if (literal == nullptr) return false;
  const auto value = decimal_to_i64(*literal);
  return value.has_value() && *value == 1;
}

// Checks of one node run before anything below it is looked at, so the
// outermost offence is the one reported. Iterative, so that an unchecked
// chain of any depth is refused at level 256 without deep native recursion.
AstCheck walk_type_chain(const AstType& root) {
  const AstType* node = &root;
  std::uint32_t level = 1;
  std::uint64_t elements = 1;
  bool under_axes = false;  // an Array, Vector or Tensor lies above `node`
  while (true) {
    const AstType* element = nullptr;
    switch (node->tag()) {
      case AstTypeTag::Named:
        return validate_name_path(std::get<type_kind::Named>(node->kind).path);
      case AstTypeTag::Coordinates: {
        const auto& k = std::get<type_kind::Coordinates>(node->kind);
        ZT_TRY_VOID(validate_name_path(k.basis.path));
        if (node != &root) {
          return std::unexpected(fail("finite coordinates cannot acquire implicit axes"));
        }
        ZT_TRY_VOID(check_element_rule(*k.element));
        element = &*k.element;
        break;
      }
      case AstTypeTag::Map: {
        const auto& k = std::get<type_kind::Map>(node->kind);
        ZT_TRY_VOID(validate_name_path(k.source.path));
        ZT_TRY_VOID(validate_name_path(k.target.path));
        if (node != &root) return std::unexpected(fail("finite maps cannot acquire implicit axes"));
        ZT_TRY_VOID(check_element_rule(*k.element));
        element = &*k.element;
        break;
      }
      case AstTypeTag::Counts:
      case AstTypeTag::Index: {
        const NamePath& path = node->tag() == AstTypeTag::Counts
                                   ? std::get<type_kind::Counts>(node->kind).path
                                   : std::get<type_kind::Index>(node->kind).path;
        ZT_TRY_VOID(validate_name_path(path));
        if (under_axes) {
          return std::unexpected(
              fail("nominal discrete types do not admit outer arrays or spatial axes"));
        }
        return {};
      }
      case AstTypeTag::Scalar: {
        const auto& k = std::get<type_kind::Scalar>(node->kind);
        ZT_TRY_VOID(validate_ast_expression(k.dimension, 1));
        if (k.domain == core::ScalarDomain::Boolean || k.domain == core::ScalarDomain::Integer) {
          if (!is_literal_one(k.dimension)) {
            return std::unexpected(fail("integer type is dimensionless"));
          }
        }
        return {};
      }
      case AstTypeTag::Vector: {
        const auto& k = std::get<type_kind::Vector>(node->kind);
        ZT_TRY_VOID(check_element_rule(*k.element));
        ZT_TRY_VOID(check_extent(elements, k.extent));
        under_axes = true;
        element = &*k.element;
        break;
      }
      case AstTypeTag::Tensor: {
        const auto& k = std::get<type_kind::Tensor>(node->kind);
        ZT_TRY_VOID(check_element_rule(*k.element));
        if (k.extents.size() < 2 || k.extents.size() > 4) {
          return std::unexpected(
              fail("tensor requires two to four extents; use vector for one spatial axis"));
        }
        for (const std::uint32_t extent : k.extents) ZT_TRY_VOID(check_extent(elements, extent));
        under_axes = true;
        element = &*k.element;
        break;
      }
      case AstTypeTag::Array: {
        const auto& k = std::get<type_kind::Array>(node->kind);
        ZT_TRY_VOID(validate_ast_expression(k.extent, 1));
        // An extent written as a name or an expression is known only later
        // and does not count here.
        if (const DecimalLiteral* literal = number_literal(k.extent)) {
          const auto value = decimal_to_i64(*literal);
          if (!value || *value < 1 || static_cast<std::uint64_t>(*value) > kMaxArrayExtent) {
            return std::unexpected(fail("type extent must be a positive u32 integer"));
          }
          ZT_TRY_VOID(multiply_elements(elements, static_cast<std::uint64_t>(*value)));
        }
        under_axes = true;
        element = &*k.element;
        break;
      }
    }
    if (level == kMaxTypeLevels) {
      return std::unexpected(fail("source resource limit exceeded: type nesting exceeds 256"));
    }
    ++level;
    node = element;
  }
}

}  // namespace

AstResult<AstType> new_checked_ast_type(AstTypeKind kind, TextRange range) {
  if (auto* scalar = std::get_if<type_kind::Scalar>(&kind);
      scalar != nullptr && scalar->domain == core::ScalarDomain::Real) {
    AstTypeKind normalized = type_reference_from_expression(std::move(scalar->dimension)).kind;
    kind = std::move(normalized);
  }
  ZT_TRY_VOID(check_text_range(range.start, range.end));
  AstType type{std::move(kind), range, std::nullopt};
  ZT_TRY_VOID(walk_type_chain(type));
  return type;
}

std::optional<std::string> source_type_limit_message(const core::ValueType& type) {
  const std::vector<std::uint32_t>& extents = type.extents();
  // Fewer extents than array axes wraps around and fails too.
  const std::size_t spatial_axes = extents.size() - type.array_rank;
  if (type.array_rank > kMaxSourceArrayAxes || spatial_axes > kMaxSourceSpatialAxes) {
    return "mathematical type exceeds source nesting or spatial-rank limits";
  }
  std::uint64_t components = 1;
  for (const std::uint32_t extent : extents) {
    if (__builtin_mul_overflow(components, std::uint64_t{extent}, &components) ||
        components > kMaxTypeComponents) {
      return "source type exceeds the 65536-component limit";
    }
  }
  return std::nullopt;
}

AstCheck check_source_type_limits(const core::ValueType& type) {
  if (auto message = source_type_limit_message(type)) {
    return std::unexpected(construction_error(std::move(*message)));
  }
  return {};
}

AstType type_reference_from_expression(AstExpression expression) {
  const TextRange range = expression.range;
  if (auto* name = std::get_if<expr::Name>(&expression.kind)) {
    return AstType{type_kind::Named{name_path_from_segment(std::move(name->name), range)}, range,
                   std::nullopt};
  }
  if (auto* path = std::get_if<expr::Path>(&expression.kind)) {
    return AstType{type_kind::Named{std::move(path->path)}, range, std::nullopt};
  }
  return AstType{type_kind::Scalar{core::ScalarDomain::Real, std::move(expression)}, range,
                 std::nullopt};
}

std::optional<AstNominalReference> nominal_reference_from_expression(
    const AstExpression& expression) {
  const AstExpression* inner = &expression;
  bool dual = false;
  if (const auto* call = std::get_if<expr::Call>(&expression.kind); call != nullptr) {
    const auto* positional = std::get_if<call_args::Positional>(&call->arguments);
    if (call->callee.text != "dual" || positional == nullptr || positional->values.size() != 1) {
      return std::nullopt;
    }
    inner = &positional->values.front();
    dual = true;
  }
  if (const auto* name = std::get_if<expr::Name>(&inner->kind)) {
    return AstNominalReference{name_path_from_segment(name->name, inner->range), dual};
  }
  if (const auto* path = std::get_if<expr::Path>(&inner->kind)) {
    return AstNominalReference{path->path, dual};
  }
  return std::nullopt;
}

AstResult<AstExpression> nominal_reference_to_expression(AstNominalReference reference,
                                                         TextRange range) {
  AstExpression path =
      ZT_TRY(new_checked_expression(expr::Path{std::move(reference.path)}, range.start, range.end));
  if (!reference.dual) return path;
  std::vector<AstExpression> arguments;
  arguments.push_back(std::move(path));
  return new_checked_expression(expr::Call{name_path_from_segment("dual", range),
                                           call_args::Positional{std::move(arguments)}},
                                range.start, range.end);
}

const AstExpression& shared_unit_literal() {
  // A function-local static: built once, thread-safely, on first use.
  static const AstExpression one =
      make_expression(expr::Number{DecimalLiteral{"1", 0, false}}, TextRange{0, 0});
  return one;
}

const AstExpression* ast_type_dimension_expression(const AstType& type) {
  const AstType* node = &type;
  while (true) {
    switch (node->tag()) {
      case AstTypeTag::Named:
        return nullptr;
      case AstTypeTag::Counts:
      case AstTypeTag::Index:
        return &shared_unit_literal();
      case AstTypeTag::Scalar:
        return &std::get<type_kind::Scalar>(node->kind).dimension;
      case AstTypeTag::Coordinates:
        node = &*std::get<type_kind::Coordinates>(node->kind).element;
        break;
      case AstTypeTag::Map:
        node = &*std::get<type_kind::Map>(node->kind).element;
        break;
      case AstTypeTag::Vector:
        node = &*std::get<type_kind::Vector>(node->kind).element;
        break;
      case AstTypeTag::Tensor:
        node = &*std::get<type_kind::Tensor>(node->kind).element;
        break;
      case AstTypeTag::Array:
        node = &*std::get<type_kind::Array>(node->kind).element;
        break;
    }
  }
}

ZT_DEBUG_RECORD(AstNominalReference, path, dual)
ZT_DEBUG_RECORD(type_kind::Named, path)
ZT_DEBUG_RECORD(type_kind::Coordinates, element, basis)
ZT_DEBUG_RECORD(type_kind::Map, element, source, target)
ZT_DEBUG_RECORD(type_kind::Counts, path)
ZT_DEBUG_RECORD(type_kind::Index, path)
ZT_DEBUG_RECORD(type_kind::Scalar, domain, dimension)
ZT_DEBUG_RECORD(type_kind::Vector, extent, element)
ZT_DEBUG_RECORD(type_kind::Tensor, element, extents)
ZT_DEBUG_RECORD(type_kind::Array, element, extent)
ZT_DEBUG_RECORD(AstType, kind, range, value_type)

}  // namespace zentar::lang

namespace zentar {
template class core::Variant<lang::type_kind::Named, lang::type_kind::Coordinates,
                             lang::type_kind::Map, lang::type_kind::Counts, lang::type_kind::Index,
                             lang::type_kind::Scalar, lang::type_kind::Vector,
                             lang::type_kind::Tensor, lang::type_kind::Array>;
}  // namespace zentar
