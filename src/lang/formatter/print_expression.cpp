// Expressions: one line each, parentheses only where the precedence levels
// require them, whatever the parsed text had.

#include <cstdint>
#include <type_traits>
#include <variant>

#include "lang/ast/decimal.hpp"
#include "lang/formatter/printers.hpp"

namespace zentar::lang {

namespace {

// Precedence levels; higher binds tighter.
constexpr std::uint8_t kLevelConditional = 0;
constexpr std::uint8_t kLevelOr = 1;
constexpr std::uint8_t kLevelAnd = 3;
constexpr std::uint8_t kLevelNot = 5;
constexpr std::uint8_t kLevelComparison = 7;
constexpr std::uint8_t kLevelAdditive = 9;
constexpr std::uint8_t kLevelMultiplicative = 11;
constexpr std::uint8_t kLevelNegation = 14;
constexpr std::uint8_t kLevelPower = 15;
constexpr std::uint8_t kLevelAtom = 19;

struct BinaryForm {
  std::string_view text;
  std::uint8_t level;
  std::uint8_t left_minimum;
  std::uint8_t right_minimum;
};

// By operator index. "+", "-", "*", "/", "and" and "or" associate to the
// left, "^" to the right, and comparisons not at all (the parser refuses a
// chain of them).
constexpr BinaryForm kBinaryForms[] = {
    {" + ", kLevelAdditive, 9, 10},
    {" - ", kLevelAdditive, 9, 10},
    {" * ", kLevelMultiplicative, 11, 12},
    {" / ", kLevelMultiplicative, 11, 12},
    {" ^ ", kLevelPower, 16, 14},
    {" == ", kLevelComparison, 8, 8},
    {" != ", kLevelComparison, 8, 8},
    {" < ", kLevelComparison, 8, 8},
    {" <= ", kLevelComparison, 8, 8},
    {" > ", kLevelComparison, 8, 8},
    {" >= ", kLevelComparison, 8, 8},
    {" and ", kLevelAnd, 3, 4},
    {" or ", kLevelOr, 1, 2},
};

const BinaryForm& binary_form(AstBinaryOperator op) {
  return kBinaryForms[static_cast<std::size_t>(op)];
}

std::uint8_t own_level(const AstExpression& expression) {
  switch (expression.tag()) {
    case AstExpressionTag::Select:
    case AstExpressionTag::Case:
      return kLevelConditional;
    case AstExpressionTag::Binary:
      return binary_form(std::get<expr::Binary>(expression.kind).op).level;
    case AstExpressionTag::Unary:
      return std::get<expr::Unary>(expression.kind).op == AstUnaryOperator::Not ? kLevelNot
                                                                                : kLevelNegation;
    case AstExpressionTag::Number:
      return std::get<expr::Number>(expression.kind).value.negative ? kLevelNegation : kLevelAtom;
    case AstExpressionTag::Quantity:
      return std::get<expr::Quantity>(expression.kind).number.negative ? kLevelNegation
                                                                       : kLevelAtom;
    default:
      return kLevelAtom;
  }
}

void print_point_bindings(FormatterState& state, const std::vector<AstPointBinding>& points) {
  print_joined(state, points, [&](const AstPointBinding& binding) {
    state.write(binding.coordinate.text);
    state.write(" = ");
    print_expression(state, *binding.value, 0);
  });
}

void print_paths(FormatterState& state, const std::vector<NamePath>& paths) {
  print_joined(state, paths, [&](const NamePath& path) { state.write(path.text); });
}

void print_named_arguments(FormatterState& state, const std::vector<AstNamedArgument>& arguments,
                           bool after_positional) {
  for (const AstNamedArgument& argument : arguments) {
    if (after_positional) state.write(", ");
    after_positional = true;
    state.write(argument.name);
    state.write(" = ");
    print_expression(state, *argument.value, 0);
  }
}

// A number directly before "[" would read as a number with a unit, so an
// indexed number literal keeps parentheses of its own.
void print_indexed_target(FormatterState& state, const AstExpression& target) {
  if (target.tag() == AstExpressionTag::Number) {
    state.write('(');
    print_expression(state, target, kLevelAtom);
    state.write(')');
    return;
  }
  print_expression(state, target, kLevelAtom);
}

struct KindPrinter {
  FormatterState& state;

  void operator()(const expr::Number& k) { state.write(format_exact_decimal(k.value)); }
  void operator()(const expr::Quantity& k) {
    state.write(format_exact_decimal(k.number));
    state.write(" [");
    print_expression(state, *k.unit, 0);
    state.write(']');
  }
  void operator()(const expr::Boolean& k) { state.write(k.value ? "true" : "false"); }
  void operator()(const expr::Name& k) { state.write(k.name); }
  void operator()(const expr::Path& k) { state.write(k.path.text); }
  void operator()(const expr::Member& k) {
    print_expression(state, *k.value, kLevelAtom);
    state.write('.');
    state.write(k.member);
  }
  void operator()(const expr::Index& k) {
    print_indexed_target(state, *k.value);
    state.write('[');
    print_expression(state, *k.index, 0);
    state.write(']');
  }
  void operator()(const expr::Slice& k) {
    print_indexed_target(state, *k.value);
    state.write('[');
    print_expression(state, *k.lower, 0);
    state.write(':');
    print_expression(state, *k.upper, 0);
    state.write(']');
  }
  void operator()(const expr::BoundaryPort& k) {
    state.write(k.port->text);
    state.write('[');
    state.write(k.selector->member);
    state.write(" = ");
    state.write(k.selector->target);
    state.write(']');
  }
  void operator()(const expr::Array& k) {
    state.write('[');
    print_expression_list(state, k.values);
    state.write(']');
  }
  void operator()(const expr::Tuple& k) {
    state.write('(');
    print_expression_list(state, k.values);
    // One element needs the comma, or it reads back as parentheses.
    if (k.values.size() == 1) state.write(',');
    state.write(')');
  }
  void operator()(const expr::Unary& k) {
    if (k.op == AstUnaryOperator::Not) {
      state.write("not ");
      print_expression(state, *k.operand, kLevelNot);
    } else {
      state.write('-');
      print_expression(state, *k.operand, kLevelNegation);
    }
  }
  void operator()(const expr::Binary& k) {
    const BinaryForm& form = binary_form(k.op);
    print_expression(state, *k.left, form.left_minimum);
    state.write(form.text);
    print_expression(state, *k.right, form.right_minimum);
  }
  void operator()(const expr::Call& k) {
    state.write(k.callee.text);
    state.write('(');
    std::visit(
        [&](const auto& arguments) {
          using A = std::decay_t<decltype(arguments)>;
          if constexpr (std::is_same_v<A, call_args::Positional>) {
            print_expression_list(state, arguments.values);
          } else if constexpr (std::is_same_v<A, call_args::Named>) {
            print_named_arguments(state, arguments.arguments, false);
          } else {
            print_expression_list(state, arguments.positional);
            print_named_arguments(state, arguments.named, !arguments.positional.empty());
          }
        },
        k.arguments);
    state.write(')');
  }
  void operator()(const expr::Select& k) {
    state.write("if ");
    print_expression(state, *k.condition, kLevelOr);
    state.write(" then ");
    print_expression(state, *k.then_value, 0);
    state.write(" else ");
    print_expression(state, *k.else_value, 0);
  }
  void operator()(const expr::Case& k) {
    state.write("case ");
    print_expression(state, *k.scrutinee, kLevelOr);
    state.write(" { ");
    print_joined(state, k.arms, [&](const AstCaseArm& arm) {
      state.write(arm.pattern.text);
      state.write(" => ");
      print_expression(state, *arm.value, 0);
    });
    state.write(" }");
  }
  void operator()(const expr::Reduction& k) {
    state.write(source_token(k.op));
    state.write('(');
    print_expression(state, *k.body, 0);
    state.write(", over = (");
    state.write(k.binder.member);
    state.write(" in ");
    state.write(k.binder.set.text);
    state.write("))");
  }
  void operator()(const expr::Pullback& k) {
    state.write("pullback(");
    print_expression(state, *k.value, 0);
    state.write(", from = (");
    print_paths(state, k.source);
    state.write("), at = (");
    print_point_bindings(state, k.points);
    state.write("))");
  }
  void operator()(const expr::CoordinateMapFactor& k) {
    state.write(source_token(k.factor));
    state.write("(from = (");
    print_paths(state, k.source);
    state.write("), at = (");
    print_point_bindings(state, k.points);
    state.write("))");
  }
  void operator()(const expr::Evaluate& k) {
    state.write("evaluate(");
    print_expression(state, *k.value, 0);
    state.write(", at = (");
    print_point_bindings(state, k.points);
    state.write(')');
    if (k.side) {
      state.write(", side = ");
      state.write(source_token(*k.side));
    }
    state.write(')');
  }
  void operator()(const expr::Partial& k) {
    state.write("partial(");
    print_expression(state, *k.value, 0);
    state.write(", wrt = ");
    state.write(k.wrt.text);
    if (!k.holding.empty()) {
      state.write(", holding = (");
      print_paths(state, k.holding);
      state.write(')');
    }
    state.write(')');
  }
};

}  // namespace

void print_expression(FormatterState& state, const AstExpression& expression,
                      std::uint8_t minimum) {
  const bool parenthesised = own_level(expression) < minimum;
  if (parenthesised) state.write('(');
  std::visit(KindPrinter{state}, expression.kind);
  if (parenthesised) state.write(')');
}

void print_expression_list(FormatterState& state, std::span<const AstExpression> expressions) {
  print_joined(state, expressions,
               [&](const AstExpression& expression) { print_expression(state, expression, 0); });
}

}  // namespace zentar::lang
