#include "lang/ast/expression.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "core/expected.hpp"

namespace zentar::lang {

// ---- enumerations ------------------------------------------------------------

std::string_view debug_name(AstBinaryOperator value) {
  switch (value) {
    case AstBinaryOperator::Add:
      return "Add";
    case AstBinaryOperator::Sub:
      return "Sub";
    case AstBinaryOperator::Mul:
      return "Mul";
    case AstBinaryOperator::Div:
      return "Div";
    case AstBinaryOperator::Pow:
      return "Pow";
    case AstBinaryOperator::Equal:
      return "Equal";
    case AstBinaryOperator::NotEqual:
      return "NotEqual";
    case AstBinaryOperator::Less:
      return "Less";
    case AstBinaryOperator::LessEqual:
      return "LessEqual";
    case AstBinaryOperator::Greater:
      return "Greater";
    case AstBinaryOperator::GreaterEqual:
      return "GreaterEqual";
    case AstBinaryOperator::And:
      return "And";
    case AstBinaryOperator::Or:
      return "Or";
  }
  return "?";
}

std::string_view debug_name(AstUnaryOperator value) {
  switch (value) {
    case AstUnaryOperator::Neg:
      return "Neg";
    case AstUnaryOperator::Not:
      return "Not";
  }
  return "?";
}

std::string_view debug_name(AstReductionOperator value) {
  switch (value) {
    case AstReductionOperator::Sum:
      return "Sum";
    case AstReductionOperator::Product:
      return "Product";
    case AstReductionOperator::Min:
      return "Min";
    case AstReductionOperator::Max:
      return "Max";
  }
  return "?";
}

std::string_view debug_name(CoordinateMapFactorKind value) {
  switch (value) {
    case CoordinateMapFactorKind::JacobianDeterminant:
      return "JacobianDeterminant";
    case CoordinateMapFactorKind::VolumeJacobian:
      return "VolumeJacobian";
    case CoordinateMapFactorKind::MapOrientation:
      return "MapOrientation";
  }
  return "?";
}

std::string_view debug_name(EvaluationSide value) {
  switch (value) {
    case EvaluationSide::Lower:
      return "Lower";
    case EvaluationSide::Upper:
      return "Upper";
  }
  return "?";
}

std::string_view source_token(AstBinaryOperator value) {
  switch (value) {
    case AstBinaryOperator::Add:
      return "+";
    case AstBinaryOperator::Sub:
      return "-";
    case AstBinaryOperator::Mul:
      return "*";
    case AstBinaryOperator::Div:
      return "/";
    case AstBinaryOperator::Pow:
      return "^";
    case AstBinaryOperator::Equal:
      return "==";
    case AstBinaryOperator::NotEqual:
      return "!=";
    case AstBinaryOperator::Less:
      return "<";
    case AstBinaryOperator::LessEqual:
      return "<=";
    case AstBinaryOperator::Greater:
      return ">";
    case AstBinaryOperator::GreaterEqual:
      return ">=";
    case AstBinaryOperator::And:
      return "and";
    case AstBinaryOperator::Or:
      return "or";
  }
  return "?";
}

std::string_view source_token(AstUnaryOperator value) {
  switch (value) {
    case AstUnaryOperator::Neg:
      return "-";
    case AstUnaryOperator::Not:
      return "not";
  }
  return "?";
}

std::string_view source_token(AstReductionOperator value) {
  switch (value) {
    case AstReductionOperator::Sum:
      return "sum";
    case AstReductionOperator::Product:
      return "product";
    case AstReductionOperator::Min:
      return "min";
    case AstReductionOperator::Max:
      return "max";
  }
  return "?";
}

std::string_view source_token(CoordinateMapFactorKind value) {
  switch (value) {
    case CoordinateMapFactorKind::JacobianDeterminant:
      return "jacobian_determinant";
    case CoordinateMapFactorKind::VolumeJacobian:
      return "volume_jacobian";
    case CoordinateMapFactorKind::MapOrientation:
      return "map_orientation";
  }
  return "?";
}

std::string_view source_token(EvaluationSide value) {
  switch (value) {
    case EvaluationSide::Lower:
      return "lower";
    case EvaluationSide::Upper:
      return "upper";
  }
  return "?";
}

// ---- validation --------------------------------------------------------------

namespace {

// Each list that refuses repeats gets its own set of borrowed texts, dropped
// when the list is done.
using TextSet = std::unordered_set<std::string_view>;

std::unexpected<AstConstructionError> refuse(std::string_view message) {
  return std::unexpected(construction_error(std::string(message)));
}

AstCheck check_range(const TextRange& range) {
  ZT_TRY_VOID(check_text_range(range.start, range.end));
  return {};
}

bool within(std::size_t count, std::size_t low, std::size_t high) {
  return count >= low && count <= high;
}

AstCheck validate_source_coordinates(const std::vector<NamePath>& source) {
  if (!within(source.size(), 1, kMaxCoordinateBindings)) {
    return refuse("pullback source inventory exceeds expression bounds");
  }
  TextSet seen;
  seen.reserve(source.size());
  for (const NamePath& coordinate : source) {
    ZT_TRY_VOID(validate_name_path(coordinate));
    if (!seen.insert(coordinate.text).second) return refuse("pullback repeats a source coordinate");
  }
  return {};
}

AstCheck check_point_count(const std::vector<AstPointBinding>& points) {
  if (!within(points.size(), 1, kMaxCoordinateBindings)) {
    return refuse("evaluation coordinate count exceeds expression bounds");
  }
  return {};
}

// `level` is the level of the point values.
AstCheck validate_point_bindings(const std::vector<AstPointBinding>& points, std::uint32_t level) {
  TextSet seen;
  seen.reserve(points.size());
  for (const AstPointBinding& point : points) {
    ZT_TRY_VOID(validate_name_path(point.coordinate));
    if (!seen.insert(point.coordinate.text).second) {
      return refuse("point evaluation repeats a coordinate binding");
    }
    ZT_TRY_VOID(validate_ast_expression(*point.value, level));
  }
  return {};
}

AstCheck validate_case_arms(const std::vector<AstCaseArm>& arms) {
  if (!within(arms.size(), 1, kMaxCaseArms))
    return refuse("case requires between 1 and 65536 arms");
  TextSet seen;
  seen.reserve(arms.size());
  for (const AstCaseArm& arm : arms) {
    ZT_TRY_VOID(validate_name_path(arm.pattern));
    bool qualified = arm.pattern.segment_count() >= 2;
    for (std::size_t i = 0; qualified && i < arm.pattern.segment_count(); ++i) {
      qualified = arm.pattern.segment(i) != "_";
    }
    if (!qualified) return refuse("case pattern requires a qualified enum tag without wildcards");
    ZT_TRY_VOID(check_range(arm.range));
    if (!seen.insert(arm.pattern.text).second) return refuse("duplicate case pattern");
  }
  return {};
}

const std::vector<AstNamedArgument>* named_arguments(const AstCallArguments& arguments) {
  if (const auto* named = std::get_if<call_args::Named>(&arguments)) return &named->arguments;
  if (const auto* mixed = std::get_if<call_args::Mixed>(&arguments)) return &mixed->named;
  return nullptr;
}

const std::vector<AstExpression>* positional_arguments(const AstCallArguments& arguments) {
  if (const auto* positional = std::get_if<call_args::Positional>(&arguments)) {
    return &positional->values;
  }
  if (const auto* mixed = std::get_if<call_args::Mixed>(&arguments)) return &mixed->positional;
  return nullptr;
}

bool is_tensor_value_form(const AstCallArguments& arguments) {
  const auto* named = std::get_if<call_args::Named>(&arguments);
  if (named == nullptr || named->arguments.size() != 2) return false;
  bool frame = false;
  bool components = false;
  for (const AstNamedArgument& argument : named->arguments) {
    if (argument.name == "frame") {
      const AstExpressionTag tag = argument.value->tag();
      frame = tag == AstExpressionTag::Name || tag == AstExpressionTag::Path;
    } else if (argument.name == "components") {
      components = true;
    }
  }
  return frame && components;
}

// Steps (1) to (5) of a call: everything but its argument values.
AstCheck check_call(const expr::Call& call) {
  ZT_TRY_VOID(validate_name_path(call.callee));
  const std::string_view callee = call.callee.text;
  if (callee == "sum" || callee == "product" || callee == "partial" || callee == "evaluate") {
    return refuse("sum/product/partial/evaluate require structured bindings");
  }
  if (std::find(kStructuredCallees.begin(), kStructuredCallees.end(), callee) !=
      kStructuredCallees.end()) {
    return refuse(fmt::format("{} requires structured bindings", callee));
  }
  if (const auto* mixed = std::get_if<call_args::Mixed>(&call.arguments)) {
    if (mixed->positional.empty() || mixed->named.empty()) {
      return refuse("mixed arguments require both a positional prefix and named suffix");
    }
  }
  // The grammar reads "()" only after these two callees; any other call
  // without arguments would print as text that does not parse back.
  const auto* positional = std::get_if<call_args::Positional>(&call.arguments);
  const auto* named_only = std::get_if<call_args::Named>(&call.arguments);
  if (((positional != nullptr && positional->values.empty()) ||
       (named_only != nullptr && named_only->arguments.empty())) &&
      callee != "time" && callee != "boundaries") {
    return refuse("operator call requires at least one argument");
  }
  if (const auto* named = named_arguments(call.arguments)) {
    TextSet seen;
    seen.reserve(named->size());
    for (const AstNamedArgument& argument : *named) {
      ZT_TRY_VOID(check_identifier(argument.name, "argument name"));
      ZT_TRY_VOID(check_range(argument.range));
      if (!seen.insert(argument.name).second) return refuse("duplicate named argument");
    }
  }
  if (callee == "tensor_value" && !is_tensor_value_form(call.arguments)) {
    return refuse("tensor_value requires a frame name and components");
  }
  return {};
}

}  // namespace

// Children that end a chain of single children (the operand of a Unary, the
// last child of a Binary, ...) are taken by the loop instead of a further
// call, so a long chain costs no stack; every other child is one call at
// level + 1, which the level limit bounds.
AstCheck validate_ast_expression(const AstExpression& expression, std::uint32_t level) {
  const AstExpression* node = &expression;
  for (;;) {
    if (level > kMaxExpressionLevels) return refuse("expression tree exceeds the 256-level limit");
    ZT_TRY_VOID(check_range(node->range));
    const std::uint32_t child = level + 1;
    const AstExpression* next = nullptr;

    switch (node->tag()) {
      case AstExpressionTag::CoordinateMapFactor: {
        const auto& k = std::get<expr::CoordinateMapFactor>(node->kind);
        ZT_TRY_VOID(validate_source_coordinates(k.source));
        ZT_TRY_VOID(check_point_count(k.points));
        ZT_TRY_VOID(validate_point_bindings(k.points, child));
        break;
      }
      case AstExpressionTag::Pullback: {
        const auto& k = std::get<expr::Pullback>(node->kind);
        ZT_TRY_VOID(validate_source_coordinates(k.source));
        ZT_TRY_VOID(check_point_count(k.points));
        ZT_TRY_VOID(validate_ast_expression(*k.value, child));
        ZT_TRY_VOID(validate_point_bindings(k.points, child));
        break;
      }
      case AstExpressionTag::Evaluate: {
        const auto& k = std::get<expr::Evaluate>(node->kind);
        ZT_TRY_VOID(check_point_count(k.points));
        ZT_TRY_VOID(validate_ast_expression(*k.value, child));
        ZT_TRY_VOID(validate_point_bindings(k.points, child));
        break;
      }
      case AstExpressionTag::Partial: {
        const auto& k = std::get<expr::Partial>(node->kind);
        ZT_TRY_VOID(validate_name_path(k.wrt));
        if (k.holding.size() > kMaxHoldingSet) {
          return refuse("partial holding set exceeds expression resource bound");
        }
        for (const NamePath& held : k.holding) ZT_TRY_VOID(validate_name_path(held));
        next = &*k.value;
        break;
      }
      case AstExpressionTag::Boolean:
      case AstExpressionTag::Number:
        break;
      case AstExpressionTag::Quantity:
        next = &*std::get<expr::Quantity>(node->kind).unit;
        break;
      case AstExpressionTag::Array: {
        const auto& k = std::get<expr::Array>(node->kind);
        if (k.values.empty()) return refuse("array literal requires at least one element");
        for (const AstExpression& value : k.values)
          ZT_TRY_VOID(validate_ast_expression(value, child));
        break;
      }
      case AstExpressionTag::Tuple: {
        const auto& k = std::get<expr::Tuple>(node->kind);
        for (const AstExpression& value : k.values)
          ZT_TRY_VOID(validate_ast_expression(value, child));
        break;
      }
      case AstExpressionTag::Index: {
        const auto& k = std::get<expr::Index>(node->kind);
        ZT_TRY_VOID(validate_ast_expression(*k.value, child));
        next = &*k.index;
        break;
      }
      case AstExpressionTag::Slice: {
        const auto& k = std::get<expr::Slice>(node->kind);
        ZT_TRY_VOID(validate_ast_expression(*k.value, child));
        ZT_TRY_VOID(validate_ast_expression(*k.lower, child));
        next = &*k.upper;
        break;
      }
      case AstExpressionTag::Member: {
        const auto& k = std::get<expr::Member>(node->kind);
        const AstExpressionTag value_tag = k.value->tag();
        if (value_tag != AstExpressionTag::Index && value_tag != AstExpressionTag::Member &&
            value_tag != AstExpressionTag::BoundaryPort) {
          return refuse("member access requires an indexed occurrence or selected boundary port");
        }
        ZT_TRY_VOID(check_identifier(k.member, "indexed occurrence member"));
        next = &*k.value;
        break;
      }
      case AstExpressionTag::Name:
        ZT_TRY_VOID(check_identifier(std::get<expr::Name>(node->kind).name, "expression name"));
        break;
      case AstExpressionTag::Path:
        ZT_TRY_VOID(validate_name_path(std::get<expr::Path>(node->kind).path));
        break;
      case AstExpressionTag::BoundaryPort: {
        const auto& k = std::get<expr::BoundaryPort>(node->kind);
        ZT_TRY_VOID(validate_name_path(*k.port));
        ZT_TRY_VOID(check_identifier(k.selector->member, "boundary selector member"));
        ZT_TRY_VOID(check_identifier(k.selector->target, "boundary selector target"));
        ZT_TRY_VOID(check_range(k.selector->range));
        break;
      }
      case AstExpressionTag::Unary:
        next = &*std::get<expr::Unary>(node->kind).operand;
        break;
      case AstExpressionTag::Binary: {
        const auto& k = std::get<expr::Binary>(node->kind);
        ZT_TRY_VOID(validate_ast_expression(*k.left, child));
        next = &*k.right;
        break;
      }
      case AstExpressionTag::Case: {
        const auto& k = std::get<expr::Case>(node->kind);
        ZT_TRY_VOID(validate_ast_expression(*k.scrutinee, child));
        ZT_TRY_VOID(validate_case_arms(k.arms));
        for (const AstCaseArm& arm : k.arms)
          ZT_TRY_VOID(validate_ast_expression(*arm.value, child));
        break;
      }
      case AstExpressionTag::Select: {
        const auto& k = std::get<expr::Select>(node->kind);
        ZT_TRY_VOID(validate_ast_expression(*k.condition, child));
        ZT_TRY_VOID(validate_ast_expression(*k.then_value, child));
        next = &*k.else_value;
        break;
      }
      case AstExpressionTag::Reduction: {
        const auto& k = std::get<expr::Reduction>(node->kind);
        ZT_TRY_VOID(check_identifier(k.binder.member, "reduction member"));
        ZT_TRY_VOID(validate_name_path(k.binder.set));
        ZT_TRY_VOID(check_range(k.binder.range));
        next = &*k.body;
        break;
      }
      case AstExpressionTag::Call: {
        const auto& k = std::get<expr::Call>(node->kind);
        ZT_TRY_VOID(check_call(k));
        if (const auto* positional = positional_arguments(k.arguments)) {
          for (const AstExpression& value : *positional) {
            ZT_TRY_VOID(validate_ast_expression(value, child));
          }
        }
        if (const auto* named = named_arguments(k.arguments)) {
          for (const AstNamedArgument& argument : *named) {
            ZT_TRY_VOID(validate_ast_expression(*argument.value, child));
          }
        }
        break;
      }
    }

    if (next == nullptr) return {};
    node = next;
    level = child;
  }
}

AstExpression make_expression(AstExpressionKind kind, TextRange range) {
  return AstExpression{std::nullopt, std::nullopt, std::move(kind), range};
}

AstResult<AstExpression> new_checked_expression(AstExpressionKind kind, std::uint32_t start,
                                                std::uint32_t end) {
  const TextRange range = ZT_TRY(check_text_range(start, end));
  AstExpression node = make_expression(std::move(kind), range);
  ZT_TRY_VOID(validate_ast_expression(node, 1));
  return node;
}

// ---- debug renderings --------------------------------------------------------

ZT_DEBUG_RECORD(AstPointBinding, coordinate, value)
ZT_DEBUG_RECORD(AstCaseArm, pattern, value, literal, range)
ZT_DEBUG_RECORD(AstBoundarySelector, member, target, range)
ZT_DEBUG_RECORD(AstFamilyBinder, member, set, range)
ZT_DEBUG_RECORD(AstNamedArgument, metadata, name, value, range)
ZT_DEBUG_TUPLE(call_args::Positional, values)
ZT_DEBUG_TUPLE(call_args::Named, arguments)
ZT_DEBUG_RECORD(call_args::Mixed, positional, named)
ZT_DEBUG_RECORD(expr::CoordinateMapFactor, factor, source, points)
ZT_DEBUG_RECORD(expr::Pullback, value, source, points)
ZT_DEBUG_RECORD(expr::Evaluate, value, points, side)
ZT_DEBUG_RECORD(expr::Partial, value, wrt, holding)
ZT_DEBUG_TUPLE(expr::Boolean, value)
ZT_DEBUG_TUPLE(expr::Number, value)
ZT_DEBUG_RECORD(expr::Quantity, number, unit)
ZT_DEBUG_RECORD(expr::Array, values)
ZT_DEBUG_RECORD(expr::Tuple, values)
ZT_DEBUG_RECORD(expr::Index, value, index)
ZT_DEBUG_RECORD(expr::Slice, value, lower, upper)
ZT_DEBUG_RECORD(expr::Member, value, member)
ZT_DEBUG_RECORD(expr::Name, name)
ZT_DEBUG_RECORD(expr::Path, path)
ZT_DEBUG_RECORD(expr::BoundaryPort, port, selector)
ZT_DEBUG_RECORD(expr::Unary, op, operand)
ZT_DEBUG_RECORD(expr::Binary, op, left, right)
ZT_DEBUG_RECORD(expr::Case, scrutinee, arms)
ZT_DEBUG_RECORD(expr::Select, condition, then_value, else_value)
ZT_DEBUG_RECORD(expr::Reduction, op, binder, body)
ZT_DEBUG_RECORD(expr::Call, callee, arguments)
ZT_DEBUG_RECORD(AstExpression, nominal_value, value_type, kind, range)

}  // namespace zentar::lang

namespace zentar {
template class core::Variant<lang::call_args::Positional, lang::call_args::Named,
                             lang::call_args::Mixed>;
template class core::Variant<
    lang::expr::CoordinateMapFactor, lang::expr::Pullback, lang::expr::Evaluate,
    lang::expr::Partial, lang::expr::Boolean, lang::expr::Number, lang::expr::Quantity,
    lang::expr::Array, lang::expr::Tuple, lang::expr::Index, lang::expr::Slice, lang::expr::Member,
    lang::expr::Name, lang::expr::Path, lang::expr::BoundaryPort, lang::expr::Unary,
    lang::expr::Binary, lang::expr::Case, lang::expr::Select, lang::expr::Reduction,
    lang::expr::Call>;
}  // namespace zentar
