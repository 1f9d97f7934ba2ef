#include "lang/ast/tree_routines.hpp"

#include "lang/ast/rewrite.hpp"

namespace zentar::lang {

std::string lowercase_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

std::optional<NamePath> enum_name_for_identity(const AstType& annotation,
                                               const core::Ulid& identity, NominalKind kind) {
  if (kind != NominalKind::Enum || !annotation.value_type) return std::nullopt;
  const auto* meaning = std::get_if<core::meaning::Enum>(&(*annotation.value_type)->meaning);
  if (meaning == nullptr || meaning->definition.ulid != identity) return std::nullopt;
  const auto* named = std::get_if<type_kind::Named>(&annotation.kind);
  if (named == nullptr) return std::nullopt;
  return named->path;
}

void map_type_annotation_dimensions(AstType& annotation, const DimensionMapping& mapping) {
  AstType* current = &annotation;
  while (!current->value_type) {
    switch (current->tag()) {
      case AstTypeTag::Named: {
        NamePath path = std::get<type_kind::Named>(current->kind).path;
        AstExpression offered =
            make_expression(name_expression_from_path(std::move(path)), current->range);
        AstExpression mapped = mapping(offered);
        if (mapped != offered) {
          current->kind = type_reference_from_expression(std::move(mapped)).kind;
        }
        return;
      }
      case AstTypeTag::Scalar: {
        auto& scalar = std::get<type_kind::Scalar>(current->kind);
        scalar.dimension = mapping(std::move(scalar.dimension));
        return;
      }
      case AstTypeTag::Counts:
      case AstTypeTag::Index:
        return;
      case AstTypeTag::Coordinates:
        current = &*std::get<type_kind::Coordinates>(current->kind).element;
        break;
      case AstTypeTag::Map:
        current = &*std::get<type_kind::Map>(current->kind).element;
        break;
      case AstTypeTag::Vector:
        current = &*std::get<type_kind::Vector>(current->kind).element;
        break;
      case AstTypeTag::Tensor:
        current = &*std::get<type_kind::Tensor>(current->kind).element;
        break;
      case AstTypeTag::Array:
        current = &*std::get<type_kind::Array>(current->kind).element;
        break;
    }
  }
}

bool lookup_bound_name(std::span<const std::string> binders, std::string_view name,
                       std::uint64_t& skipped) {
  for (auto binder = binders.rbegin(); binder != binders.rend(); ++binder) {
    if (*binder == name) return true;
    ++skipped;
  }
  return false;
}

bool all_exact_literals(std::span<const AstExpression> expressions) {
  for (const AstExpression& expression : expressions) {
    const AstExpression* literal = &expression;
    if (const auto* unary = std::get_if<expr::Unary>(&expression.kind);
        unary != nullptr && unary->op == AstUnaryOperator::Neg) {
      literal = &*unary->operand;
    }
    if (!std::holds_alternative<expr::Number>(literal->kind)) return false;
  }
  return true;
}

bool name_lists_equal(const NameListPair& record, const NameListPair& query) {
  return record.first == query.first && record.second == query.second;
}

bool name_lists_equal(const std::optional<NameListPair>& record,
                      const std::optional<NameListPair>& query) {
  if (!record || !query) return !record && !query;
  return name_lists_equal(*record, *query);
}

core::Diagnostic prefix_diagnostic_message(core::Diagnostic diagnostic, std::string label) {
  label += ": ";
  label += diagnostic.message;
  diagnostic.message = std::move(label);
  return diagnostic;
}

}  // namespace zentar::lang
