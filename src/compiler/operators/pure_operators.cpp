#include "compiler/operators/pure_operators.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/operators/call_arguments.hpp"
#include "compiler/operators/derivative_actions.hpp"
#include "compiler/static_eval/dimension_aliases.hpp"
#include "compiler/static_eval/input_units.hpp"
#include "compiler/static_eval/value_types.hpp"
#include "core/checked.hpp"
#include "core/reserve.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/composition.hpp"
#include "schema/kernel/pure_operator/derivative.hpp"
#include "schema/kernel/pure_operator/exact_rational.hpp"

namespace zentar::compiler {
namespace {

using lang::AstExpression;
using lang::TextRange;
using schema::CalculusNodeId;
namespace calculus = schema::calculus;

constexpr std::string_view kNotPolynomial =
    "operator bodies require exact polynomial expressions over lexical formals";
constexpr std::string_view kExactDecimalRange =
    "exact decimal exceeds the rational i64 coefficient range";

// ---- name tables ------------------------------------------------------------

constexpr std::array<std::string_view, 11> kUnaryMathNames = {
    "math.sin",  "math.sqrt", "math.cos", "math.exp",  "math.log", "math.conj",
    "math.real", "math.imag", "math.abs", "math.abs2", "math.arg"};

// The piecewise builtins with their arity and the work their expansion adds.
struct PiecewiseBuiltin {
  std::string_view name;
  std::size_t arity;
  std::uint64_t weight;
};
constexpr std::array<PiecewiseBuiltin, 5> kPiecewiseBuiltins = {{{"math.min", 2, 2},
                                                                 {"math.max", 2, 2},
                                                                 {"math.clamp", 3, 6},
                                                                 {"math.sign", 1, 8},
                                                                 {"math.step", 1, 5}}};

constexpr std::array<std::string_view, 38> kReservedNames = {
    // finite operations
    "transpose", "matrix_trace", "determinant", "inverse", "adjoint", "apply", "compose", "pair",
    "tensor_product", "permute_factors",
    // tensor operations
    "outer", "cross", "contract", "component", "permute_axes", "componentwise_product",
    // differential operators
    "curl", "tangential_trace",
    // one-segment builtins
    "div", "jvp", "vjp", "pre", "grad", "time", "next", "hold", "trace", "counts", "normal",
    "sample", "period", "partial", "linear_map", "coordinate", "derivative", "coordinates",
    "symmetric_part", "isotropic_lift"};

std::optional<schema::UnaryMathFunction> unary_math_function(std::string_view name) {
  for (std::size_t i = 0; i < kUnaryMathNames.size(); ++i) {
    if (kUnaryMathNames[i] == name) return static_cast<schema::UnaryMathFunction>(i);
  }
  return std::nullopt;
}

const PiecewiseBuiltin* piecewise_builtin(std::string_view name) {
  for (const PiecewiseBuiltin& builtin : kPiecewiseBuiltins) {
    if (builtin.name == name) return &builtin;
  }
  return nullptr;
}

bool is_calculus_constructor(std::string_view name) {
  return name == "delta" || name == "rational" || name == "component";
}

// ---- literals -----------------------------------------------------------------

// Divides the decimal digit string by `divisor` when it divides exactly.
bool divide_digits_exactly(std::string& digits, unsigned divisor) {
  std::string quotient;
  quotient.reserve(digits.size());
  unsigned remainder = 0;
  for (const char digit : digits) {
    const unsigned current = remainder * 10 + static_cast<unsigned>(digit - '0');
    const char next = static_cast<char>('0' + current / divisor);
    if (!quotient.empty() || next != '0') quotient.push_back(next);
    remainder = current % divisor;
  }
  if (remainder != 0) return false;
  digits = quotient.empty() ? std::string("0") : std::move(quotient);
  return true;
}

// The signed value of a magnitude written in decimal digits, or nothing.
std::optional<std::int64_t> signed_magnitude(std::string_view digits, bool negative) {
  lang::DecimalLiteral literal;
  literal.coefficient = std::string(digits);
  literal.negative = negative;
  const lang::DecimalResult<std::int64_t> value = lang::decimal_to_i64(literal);
  if (!value) return std::nullopt;
  return *value;
}

// ---- dimension-alias expansion of operator types ------------------------------

// The declarations with the document's dimension aliases expanded in their
// types, when the document declares any.
core::Expected<std::vector<lang::AstPureOperator>> expand_operator_dimensions(
    std::string_view source_path, const lang::AstDocument& document) {
  const DimensionAliasTable aliases = ZT_TRY(resolve_dimension_aliases(source_path, document, {}));
  std::vector<lang::AstPureOperator> expanded;
  ZT_TRY_VOID(core::try_reserve(expanded, document.operators.size(), "pure operators"));
  auto expand = [&](lang::AstOperatorType& type) -> core::Expected<void> {
    if (auto* written = std::get_if<lang::operator_type::Type>(&type)) {
      written->type = ZT_TRY(expand_type_dimensions(source_path, written->type, aliases));
    }
    return {};
  };
  for (const lang::AstPureOperator& declaration : document.operators) {
    lang::AstPureOperator copy = declaration;
    for (lang::AstOperatorFormal& formal : copy.formals) ZT_TRY_VOID(expand(formal.kind));
    ZT_TRY_VOID(expand(copy.result));
    expanded.push_back(std::move(copy));
  }
  return expanded;
}

// ---- one document ---------------------------------------------------------------

struct CollectedCallee {
  std::string_view text;
  std::size_t segments = 0;
  TextRange range;
};

using DeclarationMap = std::map<std::string_view, const lang::AstPureOperator*>;
using FormalMap = std::map<std::string_view, std::uint16_t, std::less<>>;

class OperatorCompiler {
 public:
  OperatorCompiler(std::string_view source_path, const DeclarationMap& declarations)
      : source_path_(source_path), declarations_(declarations) {}

  core::Expected<void> compile(std::string_view name) {
    if (table_.contains(name)) return {};
    const lang::AstPureOperator& declaration = *declarations_.at(name);
    if (std::find(stack_.begin(), stack_.end(), name) != stack_.end()) {
      return fail(declaration.range, "recursive operator composition is not admitted");
    }
    if (stack_.size() >= kMaxOperatorCompositionDepth) {
      return fail(declaration.range, "operator composition exceeds the calculus depth limit");
    }
    stack_.push_back(name);

    const std::vector<CollectedCallee> callees = ZT_TRY(prewalk(declaration));
    for (const CollectedCallee& callee : callees) {
      if (callee.segments >= 2 || !declarations_.contains(callee.text)) {
        return fail(callee.range, "operator bodies admit only local lexical polynomial operators");
      }
      ZT_TRY_VOID(compile(callee.text));
    }

    FormalMap formals;
    std::vector<schema::PureValueClass> classes;
    ZT_TRY_VOID(core::try_reserve(classes, declaration.formals.size(), "pure operator formals"));
    for (std::size_t j = 0; j < declaration.formals.size(); ++j) {
      const lang::AstOperatorFormal& formal = declaration.formals[j];
      if (j >= kMaxOperatorFormalIndices) return fail(formal.range, "too many operator formals");
      if (!formals.emplace(formal.name, static_cast<std::uint16_t>(j)).second) {
        return fail(formal.range, "duplicate operator formal");
      }
      auto of_type = ZT_TRY(pure_value_class_of_type(source_path_, formal.range, formal.kind));
      classes.push_back(std::move(of_type));
    }
    const schema::PureValueClass result =
        ZT_TRY(pure_value_class_of_type(source_path_, declaration.range, declaration.result));

    schema::PureResult<schema::PureCalculusBuilder> builder =
        schema::new_pure_operator_builder(classes, result);
    if (!builder) return kernel_failure(declaration.range, builder.error());
    Lowering lowering{*this, formals, *builder};
    const CalculusNodeId root = ZT_TRY(lowering.lower(declaration.body));
    schema::PureResult<schema::PureOperatorDefinition> definition =
        schema::finish_pure_operator_definition(std::move(*builder), root);
    if (!definition) return kernel_failure(declaration.range, definition.error());

    table_.emplace(std::string(name), std::move(*definition));
    stack_.pop_back();
    return {};
  }

  PureOperatorTable take_table() { return std::move(table_); }

 private:
  std::unexpected<core::Diagnostic> fail(TextRange range, std::string message) const {
    return declaration_failure(source_path_, range, std::move(message));
  }
  std::unexpected<core::Diagnostic> kernel_failure(TextRange range,
                                                   const schema::PureCalculusError& error) const {
    return std::unexpected(invalid_pure_operator_error(source_path_, range, error));
  }

  // Checks the shape and size of a body before anything is built and
  // collects the names it calls that may be declared operators.
  core::Expected<std::vector<CollectedCallee>> prewalk(const lang::AstPureOperator& declaration) {
    std::vector<CollectedCallee> callees;
    std::vector<std::pair<const AstExpression*, std::uint64_t>> work_list;
    work_list.emplace_back(&declaration.body, 1);
    std::uint64_t work = 0;
    auto push = [&](const AstExpression& child, std::uint64_t depth) {
      work_list.emplace_back(&child, depth + 1);
    };
    while (!work_list.empty()) {
      const auto [expression, depth] = work_list.back();
      work_list.pop_back();
      const auto* call = std::get_if<lang::expr::Call>(&expression->kind);
      const PiecewiseBuiltin* builtin = call ? piecewise_builtin(call->callee.text) : nullptr;
      work = core::checked_add(work, builtin ? builtin->weight : std::uint64_t{1})
                 .value_or(std::numeric_limits<std::uint64_t>::max());
      if (work > kMaxOperatorBodyWork || depth > kMaxOperatorBodyDepth) {
        return fail(expression->range, "operator body exceeds the calculus work or depth limit");
      }
      switch (expression->tag()) {
        case lang::AstExpressionTag::Boolean:
        case lang::AstExpressionTag::Number:
        case lang::AstExpressionTag::Quantity:
        case lang::AstExpressionTag::Name:
          break;
        case lang::AstExpressionTag::Partial:
          push(*std::get<lang::expr::Partial>(expression->kind).value, depth);
          break;
        case lang::AstExpressionTag::Unary:
          push(*std::get<lang::expr::Unary>(expression->kind).operand, depth);
          break;
        case lang::AstExpressionTag::Binary: {
          const auto& binary = std::get<lang::expr::Binary>(expression->kind);
          if (binary.op == lang::AstBinaryOperator::Pow) {
            const std::uint8_t exponent =
                ZT_TRY(polynomial_exponent_literal(source_path_, *binary.right));
            work = core::checked_add<std::uint64_t>(work, exponent - 1U)
                       .value_or(std::numeric_limits<std::uint64_t>::max());
            if (work > kMaxOperatorBodyWork) {
              return fail(expression->range, "polynomial powers exceed the calculus work limit");
            }
            push(*binary.left, depth);
          } else {
            push(*binary.left, depth);
            push(*binary.right, depth);
          }
          break;
        }
        case lang::AstExpressionTag::Select: {
          const auto& select = std::get<lang::expr::Select>(expression->kind);
          push(*select.condition, depth);
          push(*select.then_value, depth);
          push(*select.else_value, depth);
          break;
        }
        case lang::AstExpressionTag::Call:
          ZT_TRY_VOID(prewalk_call(declaration, *call, expression->range, depth, callees, push));
          break;
        default:
          return fail(expression->range, std::string(kNotPolynomial));
      }
    }
    return callees;
  }

  template <class Push>
  core::Expected<void> prewalk_call(const lang::AstPureOperator& declaration,
                                    const lang::expr::Call& call, TextRange range,
                                    std::uint64_t depth, std::vector<CollectedCallee>& callees,
                                    Push& push) {
    const std::string_view name = call.callee.text;
    if (name == "vjp") {
      const VjpAction action = ZT_TRY(parse_vjp_action(source_path_, range, call.arguments));
      push(*action.value, depth);
      push(*action.cotangent, depth);
      return {};
    }
    if (name == "jvp") {
      const JvpAction action = ZT_TRY(check_jvp_action(source_path_, range, call.arguments));
      push(*action.value, depth);
      for (const AstExpression& direction : action.directions) push(direction, depth);
      return {};
    }
    const bool names_formal =
        std::any_of(declaration.formals.begin(), declaration.formals.end(),
                    [&](const lang::AstOperatorFormal& formal) { return formal.name == name; });
    if (names_formal) return fail(range, "a lexical formal cannot be called as an operator");
    if (!is_calculus_constructor(name) && !unary_math_function(name) && !piecewise_builtin(name)) {
      callees.push_back(CollectedCallee{name, call.callee.segment_count(), range});
    }
    std::visit(
        [&](const auto& arguments) {
          using T = std::decay_t<decltype(arguments)>;
          if constexpr (std::is_same_v<T, lang::call_args::Positional>) {
            for (const AstExpression& value : arguments.values) push(value, depth);
          } else if constexpr (std::is_same_v<T, lang::call_args::Named>) {
            for (const lang::AstNamedArgument& named : arguments.arguments) {
              push(*named.value, depth);
            }
          } else {
            for (const AstExpression& value : arguments.positional) push(value, depth);
            for (const lang::AstNamedArgument& named : arguments.named) push(*named.value, depth);
          }
        },
        call.arguments);
    return {};
  }

  // Appends the nodes of one body to its builder, operands first. The
  // pre-walk bounds the recursion to the body depth limit.
  struct Lowering {
    OperatorCompiler& compiler;
    const FormalMap& formals;
    schema::PureCalculusBuilder& builder;

    std::unexpected<core::Diagnostic> fail(TextRange range, std::string message) const {
      return compiler.fail(range, std::move(message));
    }

    core::Expected<CalculusNodeId> push(schema::CalculusNode node, TextRange range) {
      schema::PureResult<CalculusNodeId> id = schema::push_calculus_node(builder, std::move(node));
      if (!id) return compiler.kernel_failure(range, id.error());
      return *id;
    }

    core::Expected<std::uint16_t> formal(std::string_view name, TextRange range) const {
      const auto found = formals.find(name);
      if (found == formals.end()) {
        return fail(range, fmt::format("unknown operator formal `{}`", name));
      }
      return found->second;
    }

    core::Expected<CalculusNodeId> rational(const lang::DecimalLiteral& literal, bool negate,
                                            std::int64_t scale, const core::DimExponents& dimension,
                                            TextRange range) {
      const schema::ExactRational value =
          ZT_TRY(exact_rational_of_decimal(compiler.source_path_, range, literal, negate, scale));
      return push(calculus::Rational{value, dimension}, range);
    }

    core::Expected<CalculusNodeId> lower(const AstExpression& expression) {
      const TextRange range = expression.range;
      switch (expression.tag()) {
        case lang::AstExpressionTag::Boolean:
          return push(calculus::Boolean{std::get<lang::expr::Boolean>(expression.kind).value},
                      range);
        case lang::AstExpressionTag::Number:
          return rational(std::get<lang::expr::Number>(expression.kind).value, false, 0,
                          core::DimExponents{}, range);
        case lang::AstExpressionTag::Quantity: {
          const auto& quantity = std::get<lang::expr::Quantity>(expression.kind);
          core::Expected<InputUnit> unit = parse_input_unit(*quantity.unit);
          if (!unit) return fail(quantity.unit->range, std::move(unit.error().message));
          return rational(quantity.number, false, unit->decimal_scale, unit->dimension, range);
        }
        case lang::AstExpressionTag::Name: {
          const std::uint16_t index =
              ZT_TRY(formal(std::get<lang::expr::Name>(expression.kind).name, range));
          return push(calculus::FormalComponent{index, {}}, range);
        }
        case lang::AstExpressionTag::Unary:
          return unary(std::get<lang::expr::Unary>(expression.kind), range);
        case lang::AstExpressionTag::Binary:
          return binary(std::get<lang::expr::Binary>(expression.kind), range);
        case lang::AstExpressionTag::Select: {
          const auto& select = std::get<lang::expr::Select>(expression.kind);
          const CalculusNodeId condition = ZT_TRY(lower(*select.condition));
          const CalculusNodeId then_value = ZT_TRY(lower(*select.then_value));
          const CalculusNodeId else_value = ZT_TRY(lower(*select.else_value));
          return push(calculus::Select{condition, then_value, else_value}, range);
        }
        case lang::AstExpressionTag::Partial:
          return partial(std::get<lang::expr::Partial>(expression.kind), range);
        case lang::AstExpressionTag::Call:
          return call(std::get<lang::expr::Call>(expression.kind), range);
        default:
          return fail(range, std::string(kNotPolynomial));
      }
    }

    core::Expected<CalculusNodeId> unary(const lang::expr::Unary& unary, TextRange range) {
      if (unary.op == lang::AstUnaryOperator::Neg) {
        if (const auto* number = std::get_if<lang::expr::Number>(&unary.operand->kind)) {
          return rational(number->value, true, 0, core::DimExponents{}, range);
        }
        const CalculusNodeId operand = ZT_TRY(lower(*unary.operand));
        return push(calculus::Neg{operand}, range);
      }
      const CalculusNodeId operand = ZT_TRY(lower(*unary.operand));
      return push(calculus::Not{operand}, range);
    }

    core::Expected<CalculusNodeId> binary(const lang::expr::Binary& binary, TextRange range) {
      using Op = lang::AstBinaryOperator;
      if (binary.op == Op::Div) return fail(range, std::string(kNotPolynomial));
      if (binary.op == Op::Pow) {
        const std::uint8_t exponent =
            ZT_TRY(polynomial_exponent_literal(compiler.source_path_, *binary.right));
        const CalculusNodeId base = ZT_TRY(lower(*binary.left));
        CalculusNodeId product = base;
        for (std::uint8_t i = 1; i < exponent; ++i) {
          product = ZT_TRY(push(calculus::Mul{product, base}, range));
        }
        return product;
      }
      const CalculusNodeId left = ZT_TRY(lower(*binary.left));
      const CalculusNodeId right = ZT_TRY(lower(*binary.right));
      auto compare = [&](schema::Comparison comparison) {
        return push(calculus::Compare{comparison, left, right}, range);
      };
      switch (binary.op) {
        case Op::Add:
          return push(calculus::Add{left, right}, range);
        case Op::Sub: {
          const CalculusNodeId negated = ZT_TRY(push(calculus::Neg{right}, range));
          return push(calculus::Add{left, negated}, range);
        }
        case Op::Mul:
          return push(calculus::Mul{left, right}, range);
        case Op::Equal:
          return compare(schema::Comparison::Equal);
        case Op::NotEqual:
          return compare(schema::Comparison::NotEqual);
        case Op::Less:
          return compare(schema::Comparison::Less);
        case Op::LessEqual:
          return compare(schema::Comparison::LessEqual);
        case Op::Greater:
          return compare(schema::Comparison::Greater);
        case Op::GreaterEqual:
          return compare(schema::Comparison::GreaterEqual);
        case Op::And:
          return push(calculus::And{left, right}, range);
        case Op::Or:
          return push(calculus::Or{left, right}, range);
        default:
          return fail(range, std::string(kNotPolynomial));
      }
    }

    core::Expected<CalculusNodeId> partial(const lang::expr::Partial& partial, TextRange range) {
      const auto wrt = formals.find(partial.wrt.text);
      if (wrt == formals.end()) {
        return fail(range, "partial wrt must name an independent lexical formal");
      }
      for (std::size_t i = 0; i < partial.holding.size(); ++i) {
        const lang::NamePath& held = partial.holding[i];
        const bool repeated =
            held.text == partial.wrt.text ||
            std::any_of(partial.holding.begin(), partial.holding.begin() + i,
                        [&](const lang::NamePath& earlier) { return earlier.text == held.text; });
        if (!formals.contains(held.text) || repeated) {
          return fail(held.range, "partial holding requires distinct other independent formals");
        }
      }
      const CalculusNodeId value = ZT_TRY(lower(*partial.value));
      schema::PureResult<CalculusNodeId> derivative =
          schema::differentiate_pure_operator(builder, value, wrt->second);
      if (!derivative) {
        return fail(range, "unsupported partial of explicit real scalar polynomial: " +
                               schema::fmt_pure_calculus_error(derivative.error()));
      }
      return *derivative;
    }

    core::Expected<CalculusNodeId> kernel_result(schema::PureResult<CalculusNodeId> result,
                                                 TextRange range) const {
      if (!result) return compiler.kernel_failure(range, result.error());
      return *result;
    }

    core::Expected<CalculusNodeId> vjp(const lang::expr::Call& call, TextRange range) {
      const std::string_view path = compiler.source_path_;
      const VjpAction action = ZT_TRY(parse_vjp_action(path, range, call.arguments));
      const lang::NamePath selector = ZT_TRY(derivative_action_selector(path, *action.selector));
      const auto selected = formals.find(selector.text);
      if (selected == formals.end()) {
        return fail(range, "vjp selector is not an independent lexical formal");
      }
      const CalculusNodeId value = ZT_TRY(lower(*action.value));
      const CalculusNodeId cotangent = ZT_TRY(lower(*action.cotangent));
      const std::uint16_t index = selected->second;
      schema::PureResult<std::vector<CalculusNodeId>> pulled = schema::push_cotangent_block(
          builder, value, cotangent, std::span<const std::uint16_t>(&index, 1));
      if (!pulled) return compiler.kernel_failure(range, pulled.error());
      return pulled->front();
    }

    core::Expected<CalculusNodeId> jvp(const lang::expr::Call& call, TextRange range) {
      const JvpAction action =
          ZT_TRY(check_jvp_action(compiler.source_path_, range, call.arguments));
      const CalculusNodeId value = ZT_TRY(lower(*action.value));
      std::vector<schema::TangentDirection> directions;
      ZT_TRY_VOID(core::try_reserve(directions, action.bindings.size(), "jvp directions"));
      for (std::size_t i = 0; i < action.bindings.size(); ++i) {
        const AstExpression& binding = action.bindings[i];
        const auto* name = std::get_if<lang::expr::Name>(&binding.kind);
        if (name == nullptr) {
          return fail(binding.range, "jvp selectors must name independent lexical formals");
        }
        const auto selected = formals.find(name->name);
        if (selected == formals.end()) {
          return fail(binding.range, "jvp selector is not an independent lexical formal");
        }
        const CalculusNodeId direction = ZT_TRY(lower(action.directions[i]));
        directions.push_back(schema::TangentDirection{selected->second, direction});
      }
      return kernel_result(schema::push_tangent_action(builder, value, directions), range);
    }

    core::Expected<std::vector<CalculusNodeId>> lower_positional(const lang::expr::Call& call,
                                                                 TextRange range,
                                                                 std::string_view message) {
      const auto* positional = std::get_if<lang::call_args::Positional>(&call.arguments);
      if (positional == nullptr) return fail(range, std::string(message));
      std::vector<CalculusNodeId> nodes;
      ZT_TRY_VOID(core::try_reserve(nodes, positional->values.size(), "call operands"));
      for (const AstExpression& value : positional->values) {
        auto node = ZT_TRY(lower(value));
        nodes.push_back(std::move(node));
      }
      return nodes;
    }

    core::Expected<CalculusNodeId> mathematics(const lang::expr::Call& call, TextRange range) {
      const std::vector<CalculusNodeId> operands = ZT_TRY(
          lower_positional(call, range, "mathematical builtins require positional arguments"));
      if (const PiecewiseBuiltin* builtin = piecewise_builtin(call.callee.text)) {
        return piecewise(*builtin, operands, range);
      }
      if (operands.size() != 1)
        return fail(range, "unary mathematical function requires one operand");
      return push(calculus::UnaryMath{*unary_math_function(call.callee.text), operands.front()},
                  range);
    }

    // The expansions of the piecewise builtins; ties of min and max select
    // the first operand, clamp gives x itself at either bound and requires
    // lower <= upper, sign and step are dimensionless.
    core::Expected<CalculusNodeId> piecewise(const PiecewiseBuiltin& builtin,
                                             std::span<const CalculusNodeId> operands,
                                             TextRange range) {
      std::optional<core::DimExponents> common;
      for (const CalculusNodeId operand : operands) {
        const auto cls = schema::calculus_node_value_class(builder, operand);
        if (!cls || cls->first != core::ScalarDomain::Real || (common && *common != cls->second)) {
          return fail(range,
                      "piecewise mathematical builtins require equal complete real scalar types");
        }
        common = cls->second;
      }
      if (operands.size() != builtin.arity) return fail(range, "invalid piecewise builtin arity");
      using schema::Comparison;
      auto constant = [&](std::int64_t value, const core::DimExponents& dimension) {
        return push(calculus::Rational{schema::ExactRational{value, 1}, dimension}, range);
      };
      auto compare = [&](Comparison comparison, CalculusNodeId left, CalculusNodeId right) {
        return push(calculus::Compare{comparison, left, right}, range);
      };
      auto select = [&](CalculusNodeId condition, CalculusNodeId then_value,
                        CalculusNodeId else_value) {
        return push(calculus::Select{condition, then_value, else_value}, range);
      };
      const std::string_view name = builtin.name;
      if (name == "math.min" || name == "math.max") {
        const Comparison comparison =
            name == "math.min" ? Comparison::LessEqual : Comparison::GreaterEqual;
        const CalculusNodeId test = ZT_TRY(compare(comparison, operands[0], operands[1]));
        return select(test, operands[0], operands[1]);
      }
      if (name == "math.clamp") {
        const CalculusNodeId x = operands[0];
        const CalculusNodeId lower = operands[1];
        const CalculusNodeId upper = operands[2];
        const CalculusNodeId bounds = ZT_TRY(compare(Comparison::LessEqual, lower, upper));
        const CalculusNodeId above = ZT_TRY(compare(Comparison::Greater, x, upper));
        const CalculusNodeId capped = ZT_TRY(select(above, upper, x));
        const CalculusNodeId below = ZT_TRY(compare(Comparison::Less, x, lower));
        const CalculusNodeId clamped = ZT_TRY(select(below, lower, capped));
        return push(calculus::Require{bounds, clamped}, range);
      }
      const CalculusNodeId x = operands[0];
      const core::DimExponents none{};
      const CalculusNodeId zero_x = ZT_TRY(constant(0, *common));
      if (name == "math.step") {
        const CalculusNodeId test = ZT_TRY(compare(Comparison::GreaterEqual, x, zero_x));
        const CalculusNodeId one = ZT_TRY(constant(1, none));
        const CalculusNodeId zero = ZT_TRY(constant(0, none));
        return select(test, one, zero);
      }
      const CalculusNodeId negative = ZT_TRY(compare(Comparison::Less, x, zero_x));
      const CalculusNodeId positive = ZT_TRY(compare(Comparison::Greater, x, zero_x));
      const CalculusNodeId minus_one = ZT_TRY(constant(-1, none));
      const CalculusNodeId one = ZT_TRY(constant(1, none));
      const CalculusNodeId zero = ZT_TRY(constant(0, none));
      const CalculusNodeId inner = ZT_TRY(select(positive, one, zero));
      return select(negative, minus_one, inner);
    }

    core::Expected<CalculusNodeId> composition(const lang::AstPureOperator& callee,
                                               const schema::PureOperatorDefinition& definition,
                                               const lang::expr::Call& call, TextRange range) {
      std::vector<std::string> formal_names;
      ZT_TRY_VOID(core::try_reserve(formal_names, callee.formals.size(), "operator formals"));
      for (const lang::AstOperatorFormal& formal : callee.formals) {
        formal_names.push_back(formal.name);
      }
      const std::vector<const AstExpression*> values = ZT_TRY(
          bind_operator_call_arguments(compiler.source_path_, range, formal_names, call.arguments));
      std::vector<CalculusNodeId> arguments;
      ZT_TRY_VOID(core::try_reserve(arguments, values.size(), "operator arguments"));
      for (const AstExpression* value : values) {
        auto argument = ZT_TRY(lower(*value));
        arguments.push_back(std::move(argument));
      }
      return kernel_result(schema::inline_pure_operator(builder, definition, arguments), range);
    }

    core::Expected<CalculusNodeId> constructor(const lang::expr::Call& call, TextRange range) {
      const auto* positional = std::get_if<lang::call_args::Positional>(&call.arguments);
      if (positional == nullptr) {
        return fail(range, "calculus constructors require positional arguments");
      }
      const std::vector<AstExpression>& values = positional->values;
      const std::string_view path = compiler.source_path_;
      const std::string_view name = call.callee.text;
      if (name == "delta" && values.size() == 2) {
        const std::uint16_t first = ZT_TRY(axis_index_literal(path, values[0]));
        const std::uint16_t second = ZT_TRY(axis_index_literal(path, values[1]));
        return push(calculus::KroneckerDelta{schema::ResultAxis{first}, schema::ResultAxis{second}},
                    range);
      }
      if (name == "rational" && values.size() == 2) {
        const std::int64_t numerator = ZT_TRY(read_exact_integer_literal(path, values[0]));
        const std::int64_t denominator = ZT_TRY(read_exact_integer_literal(path, values[1]));
        schema::PureResult<schema::ExactRational> value =
            schema::new_exact_rational(numerator, denominator);
        if (!value) return compiler.kernel_failure(range, value.error());
        return push(calculus::Rational{*value, core::DimExponents{}}, range);
      }
      if (name == "component" && !values.empty()) {
        const auto* formal_name = std::get_if<lang::expr::Name>(&values[0].kind);
        if (formal_name == nullptr) {
          return fail(values[0].range, "component requires one lexical formal name");
        }
        const std::uint16_t index = ZT_TRY(formal(formal_name->name, values[0].range));
        std::vector<schema::CalculusAxis> axes;
        ZT_TRY_VOID(core::try_reserve(axes, values.size() - 1, "component axes"));
        for (std::size_t i = 1; i < values.size(); ++i) {
          auto index_literal = ZT_TRY(axis_index_literal(path, values[i]));
          axes.emplace_back(schema::ResultAxis{index_literal});
        }
        return push(calculus::FormalComponent{index, std::move(axes)}, range);
      }
      return fail(range, "unsupported exact polynomial constructor");
    }

    core::Expected<CalculusNodeId> call(const lang::expr::Call& call, TextRange range) {
      const std::string_view name = call.callee.text;
      if (name == "vjp") return vjp(call, range);
      if (name == "jvp") return jvp(call, range);
      if (unary_math_function(name) || piecewise_builtin(name)) return mathematics(call, range);
      if (call.callee.segment_count() >= 2) return fail(range, std::string(kNotPolynomial));
      if (const auto found = compiler.table_.find(name); found != compiler.table_.end()) {
        return composition(*compiler.declarations_.at(name), found->second, call, range);
      }
      return constructor(call, range);
    }
  };

  std::string_view source_path_;
  const DeclarationMap& declarations_;
  PureOperatorTable table_;
  std::vector<std::string_view> stack_;
};

}  // namespace

bool is_reserved_operator_name(const lang::NamePath& name) {
  const std::string_view text = name.text;
  if (unary_math_function(text) || piecewise_builtin(text)) return true;
  return std::find(kReservedNames.begin(), kReservedNames.end(), text) != kReservedNames.end();
}

core::Expected<PureOperatorTable> compile_pure_operators(std::string_view source_path,
                                                         const lang::AstDocument& document) {
  if (document.operators.empty()) return PureOperatorTable{};
  std::vector<lang::AstPureOperator> expanded;
  std::span<const lang::AstPureOperator> declarations = document.operators;
  if (!document.dimension_aliases.empty()) {
    expanded = ZT_TRY(expand_operator_dimensions(source_path, document));
    declarations = expanded;
  }

  DeclarationMap by_name;
  for (const lang::AstPureOperator& declaration : declarations) {
    if (!by_name.emplace(declaration.name, &declaration).second) {
      return declaration_failure(source_path, declaration.range, "duplicate operator declaration");
    }
  }
  OperatorCompiler compiler(source_path, by_name);
  for (const auto& [name, declaration] : by_name) ZT_TRY_VOID(compiler.compile(name));
  return compiler.take_table();
}

core::Expected<PureOperatorTable> build_pure_operator_table(std::string_view label,
                                                            const lang::AstDocument& document) {
  return compile_pure_operators(label, document);
}

core::Expected<schema::PureValueClass> pure_value_class_of_type(std::string_view source_path,
                                                                TextRange range,
                                                                const lang::AstOperatorType& type) {
  if (const auto* written = std::get_if<lang::operator_type::Type>(&type)) {
    const core::ValueType resolved =
        ZT_TRY(resolve_scalar_quantity_type(source_path, written->type));
    if (resolved.scalar_domain != core::ScalarDomain::Real) {
      return declaration_failure(source_path, range,
                                 "operator scalar contracts require ordinary real scalar types");
    }
    return schema::PureValueClass{std::nullopt, std::nullopt, resolved.dimension,
                                  core::ScalarDomain::Real};
  }
  if (std::holds_alternative<lang::operator_type::Scalar>(type)) return schema::PureValueClass{};
  const auto& spatial = std::get<lang::operator_type::Spatial>(type);
  if (spatial.rank > std::numeric_limits<std::uint16_t>::max()) {
    return declaration_failure(source_path, spatial.rank_range, "spatial rank exceeds u16");
  }
  if (spatial.rank == 0 || spatial.rank > kMaxPortableSpatialRank) {
    return std::unexpected(invalid_pure_operator_error(
        source_path, range,
        schema::PureCalculusError(schema::PureCalculusErrorKind::InvalidResultRule)));
  }
  return schema::PureValueClass{static_cast<std::uint16_t>(spatial.rank), std::nullopt,
                                std::nullopt, std::nullopt};
}

core::Diagnostic invalid_pure_operator_error(std::string_view source_path, TextRange range,
                                             const schema::PureCalculusError& error) {
  return declaration_error(source_path, range,
                           "invalid pure operator: " + schema::fmt_pure_calculus_error(error));
}

core::Expected<std::uint8_t> polynomial_exponent_literal(std::string_view source_path,
                                                         const AstExpression& expression) {
  const auto* number = std::get_if<lang::expr::Number>(&expression.kind);
  if (number == nullptr) {
    return declaration_failure(source_path, expression.range,
                               "polynomial powers require a positive integer literal exponent");
  }
  const lang::DecimalResult<std::int64_t> value = lang::decimal_to_i64(number->value);
  if (!value || *value < 1 || *value > kMaxPolynomialExponent) {
    return declaration_failure(source_path, expression.range,
                               "polynomial exponent exceeds the positive bounded calculus range");
  }
  return static_cast<std::uint8_t>(*value);
}

core::Expected<std::int64_t> read_exact_integer_literal(std::string_view source_path,
                                                        const AstExpression& expression) {
  auto literal = [&](lang::DecimalLiteral value, bool negate) -> core::Expected<std::int64_t> {
    // Negating the text, not the value, admits the smallest integer.
    if (negate && value.coefficient != "0") value.negative = !value.negative;
    const lang::DecimalResult<std::int64_t> read = lang::decimal_to_i64(value);
    if (!read)
      return declaration_failure(source_path, expression.range, "expected exact i64 literal");
    return *read;
  };
  if (const auto* number = std::get_if<lang::expr::Number>(&expression.kind)) {
    return literal(number->value, false);
  }
  if (const auto* unary = std::get_if<lang::expr::Unary>(&expression.kind);
      unary != nullptr && unary->op == lang::AstUnaryOperator::Neg) {
    if (const auto* number = std::get_if<lang::expr::Number>(&unary->operand->kind)) {
      return literal(number->value, true);
    }
    const std::int64_t inner = ZT_TRY(read_exact_integer_literal(source_path, *unary->operand));
    const std::optional<std::int64_t> negated = core::checked_sub<std::int64_t>(0, inner);
    if (!negated)
      return declaration_failure(source_path, expression.range, "integer literal overflow");
    return *negated;
  }
  return declaration_failure(source_path, expression.range, "expected exact integer literal");
}

core::Expected<std::uint16_t> axis_index_literal(std::string_view source_path,
                                                 const AstExpression& expression) {
  const std::int64_t value = ZT_TRY(read_exact_integer_literal(source_path, expression));
  const std::optional<std::uint16_t> axis = core::checked_cast<std::uint16_t>(value);
  if (value > std::numeric_limits<std::uint16_t>::max()) {
    return declaration_failure(source_path, expression.range, "result axis exceeds u16");
  }
  if (!axis)
    return declaration_failure(source_path, expression.range, "expected exact i64 literal");
  return *axis;
}

core::Expected<schema::ExactRational> exact_rational_of_decimal(std::string_view source_path,
                                                                TextRange range,
                                                                const lang::DecimalLiteral& literal,
                                                                bool negate, std::int64_t scale) {
  if (literal.coefficient == "0") return schema::ExactRational{};
  const auto out_of_range = [&] {
    return declaration_failure(source_path, range, std::string(kExactDecimalRange));
  };
  const std::optional<std::int64_t> exponent = core::checked_add(literal.exponent10, scale);
  const auto digits = static_cast<std::int64_t>(literal.coefficient.size());
  if (!exponent || *exponent > 18 || *exponent < -(digits + 19)) return out_of_range();
  const bool negative = literal.negative != negate;

  if (*exponent >= 0) {
    const std::optional<std::int64_t> value = signed_magnitude(
        literal.coefficient + std::string(static_cast<std::size_t>(*exponent), '0'), negative);
    if (!value) return out_of_range();
    return schema::ExactRational{*value, 1};
  }
  // coefficient / 10^k: the coefficient has no trailing zero, so at most one
  // of 2 and 5 divides it; dividing those factors out reduces the fraction.
  const auto k = static_cast<std::uint32_t>(-*exponent);
  std::string numerator = literal.coefficient;
  std::uint32_t twos = 0;
  while (twos < k && divide_digits_exactly(numerator, 2)) ++twos;
  std::uint32_t fives = 0;
  while (fives < k && divide_digits_exactly(numerator, 5)) ++fives;
  const std::optional<std::int64_t> value = signed_magnitude(numerator, negative);
  if (!value) return out_of_range();
  std::int64_t denominator = 1;
  for (std::uint32_t i = twos; i < k; ++i) {
    const auto next = core::checked_mul<std::int64_t>(denominator, 2);
    if (!next) return out_of_range();
    denominator = *next;
  }
  for (std::uint32_t i = fives; i < k; ++i) {
    const auto next = core::checked_mul<std::int64_t>(denominator, 5);
    if (!next) return out_of_range();
    denominator = *next;
  }
  return schema::ExactRational{*value, static_cast<std::uint64_t>(denominator)};
}

}  // namespace zentar::compiler
