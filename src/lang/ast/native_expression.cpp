#include "lang/ast/native_expression.hpp"

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lang/ast/decimal.hpp"
#include "lang/ast/value_projection.hpp"

namespace zentar::lang {
namespace {

constexpr std::string_view kCountOverflow = "native expression node count overflows";
constexpr std::string_view kLimits = "native expression exceeds the shared AST depth or node limit";
constexpr std::string_view kNonFinite = "native expression contains a non-finite numeric literal";

constexpr TextRange kEmptyRange{0, 0};

using References = std::vector<NativeReference>;

NativeExpression with_root(AstExpression node, References references, std::uint64_t depth,
                           std::uint64_t count) {
  NativeExpression result;
  result.root = std::make_shared<AstExpression>(std::move(node));
  result.references = std::make_shared<const References>(std::move(references));
  result.depth = depth;
  result.node_count = count;
  return result;
}

// Moves the tree out when this expression holds the last handle to it, so
// that growing an unshared expression copies nothing.
AstExpression take_root(NativeExpression& expression) {
  auto& root = std::get<std::shared_ptr<AstExpression>>(expression.root);
  if (root.use_count() == 1) return std::move(*root);
  return *root;
}

struct Operands {
  std::vector<AstExpression> nodes;
  References references;
  std::uint64_t depth = 1;
  std::uint64_t count = 1;
};

// The operands of one new node, checked against the shared limits in order;
// the first failure drops every operand.
std::variant<std::string, Operands> combine(std::vector<NativeExpression>& operands) {
  Operands combined;
  for (const NativeExpression& operand : operands) {
    if (const std::string* error = operand.error()) return *error;
    if (__builtin_add_overflow(combined.count, operand.node_count, &combined.count)) {
      return std::string(kCountOverflow);
    }
    const std::uint64_t depth = operand.depth == UINT64_MAX ? UINT64_MAX : operand.depth + 1;
    if (depth > combined.depth) combined.depth = depth;
    if (combined.depth > kMaxExpressionLevels || combined.count > kMaxExpressionNodes) {
      return std::string(kLimits);
    }
  }
  combined.nodes.reserve(operands.size());
  for (NativeExpression& operand : operands) {
    if (operand.references) {
      combined.references.insert(combined.references.end(), operand.references->begin(),
                                 operand.references->end());
    }
    combined.nodes.push_back(take_root(operand));
  }
  return combined;
}

template <class Build>
NativeExpression build(std::vector<NativeExpression> operands, Build&& node) {
  std::variant<std::string, Operands> combined = combine(operands);
  if (std::string* error = std::get_if<std::string>(&combined)) {
    return native_error_expression(std::move(*error));
  }
  Operands& parts = std::get<Operands>(combined);
  AstExpression root = make_expression(node(std::move(parts.nodes)), kEmptyRange);
  return with_root(std::move(root), std::move(parts.references), parts.depth, parts.count);
}

template <class... E>
std::vector<NativeExpression> operand_list(E&&... operands) {
  std::vector<NativeExpression> list;
  list.reserve(sizeof...(E));
  (list.push_back(std::forward<E>(operands)), ...);
  return list;
}

NamePath dotted(std::string_view text) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t stop = text.find('.', start);
    segments.emplace_back(text.substr(start, stop - start));
    if (stop == std::string_view::npos) break;
    start = stop + 1;
  }
  return name_path_from_segments(std::move(segments), kEmptyRange);
}

NativeExpression ordinal_leaf(std::uint32_t ordinal) {
  // The decimal text of a 32-bit value always parses.
  return native_leaf_expression(
      make_expression(expr::Number{*parse_exact_decimal(std::to_string(ordinal))}, kEmptyRange));
}

NativeExpression domain_name_leaf(const DomainHandle& domain) {
  NativeExpression leaf =
      native_leaf_expression(make_expression(expr::Name{domain->name}, kEmptyRange));
  leaf.references = std::make_shared<const References>(
      References{NativeReference{native_reference::Domain{domain}}});
  return leaf;
}

// A finite double as the canonical signed literal: `Neg` around the unsigned
// numeral when negative, as the parser reads "-2".
NativeExpression real_literal(DecimalLiteral decimal) {
  const bool negative = decimal.negative;
  decimal.negative = false;
  NativeExpression leaf =
      native_leaf_expression(make_expression(expr::Number{std::move(decimal)}, kEmptyRange));
  return negative ? native_unary(AstUnaryOperator::Neg, std::move(leaf)) : leaf;
}

std::vector<AstExpression*> children_of(AstExpression& node) {
  std::vector<AstExpression*> children;
  std::visit(
      [&](auto& k) {
        using K = std::decay_t<decltype(k)>;
        auto points = [&](std::vector<AstPointBinding>& bindings) {
          for (AstPointBinding& binding : bindings) children.push_back(&*binding.value);
        };
        if constexpr (std::is_same_v<K, expr::CoordinateMapFactor>) {
          points(k.points);
        } else if constexpr (std::is_same_v<K, expr::Pullback> ||
                             std::is_same_v<K, expr::Evaluate>) {
          children.push_back(&*k.value);
          points(k.points);
        } else if constexpr (std::is_same_v<K, expr::Partial> || std::is_same_v<K, expr::Member>) {
          children.push_back(&*k.value);
        } else if constexpr (std::is_same_v<K, expr::Quantity>) {
          children.push_back(&*k.unit);
        } else if constexpr (std::is_same_v<K, expr::Array> || std::is_same_v<K, expr::Tuple>) {
          for (AstExpression& value : k.values) children.push_back(&value);
        } else if constexpr (std::is_same_v<K, expr::Index>) {
          children.push_back(&*k.value);
          children.push_back(&*k.index);
        } else if constexpr (std::is_same_v<K, expr::Slice>) {
          children.push_back(&*k.value);
          children.push_back(&*k.lower);
          children.push_back(&*k.upper);
        } else if constexpr (std::is_same_v<K, expr::Unary>) {
          children.push_back(&*k.operand);
        } else if constexpr (std::is_same_v<K, expr::Binary>) {
          children.push_back(&*k.left);
          children.push_back(&*k.right);
        } else if constexpr (std::is_same_v<K, expr::Case>) {
          children.push_back(&*k.scrutinee);
          for (AstCaseArm& arm : k.arms) children.push_back(&*arm.value);
        } else if constexpr (std::is_same_v<K, expr::Select>) {
          children.push_back(&*k.condition);
          children.push_back(&*k.then_value);
          children.push_back(&*k.else_value);
        } else if constexpr (std::is_same_v<K, expr::Reduction>) {
          children.push_back(&*k.body);
        } else if constexpr (std::is_same_v<K, expr::Call>) {
          std::visit(
              [&](auto& arguments) {
                using A = std::decay_t<decltype(arguments)>;
                if constexpr (std::is_same_v<A, call_args::Positional>) {
                  for (AstExpression& value : arguments.values) children.push_back(&value);
                } else if constexpr (std::is_same_v<A, call_args::Named>) {
                  for (AstNamedArgument& a : arguments.arguments) children.push_back(&*a.value);
                } else {
                  for (AstExpression& value : arguments.positional) children.push_back(&value);
                  for (AstNamedArgument& a : arguments.named) children.push_back(&*a.value);
                }
              },
              k.arguments);
        }
      },
      node.kind);
  return children;
}

// Gives `node` its synthetic range, writing an enum placeholder as its
// member first.
AstCheck place_node(AstExpression& node, const core::GraphPath& path, SyntheticSourceMap& table,
                    const NativeDocumentScope& scope) {
  const TextRange range = assign_synthetic_range(table.next, path, table.paths);
  if (node.nominal_value) {
    node = ZT_TRY(project_value_literal(**node.nominal_value, nullptr, range, scope, scope, scope));
  }
  node.range = range;
  if (auto* p = std::get_if<expr::Path>(&node.kind)) p->path.range = range;
  if (auto* call = std::get_if<expr::Call>(&node.kind)) call->callee.range = range;
  return {};
}

}  // namespace

NativeExpression native_error_expression(std::string message) {
  NativeExpression result;
  result.root = std::move(message);
  result.references = std::make_shared<const References>();
  return result;
}

NativeExpression native_leaf_expression(AstExpression node) {
  return with_root(std::move(node), {}, 1, 1);
}

NativeExpression native_declaration_reference(const DeclarationIdentity& identity, std::string name,
                                              ReferencedKind kind) {
  AstExpression node = make_expression(expr::Name{name}, kEmptyRange);
  References references{native_reference::Declaration{std::move(name), identity, kind}};
  return with_root(std::move(node), std::move(references), 1, 1);
}

NativeExpression native_port_quantity(const native::ConservingPort& port,
                                      std::string_view quantity) {
  AstExpression node = make_expression(
      expr::Path{name_path_from_segments(port.name, std::string(quantity), kEmptyRange)},
      kEmptyRange);
  References references{native_reference::Port{port.name, port.identity}};
  return with_root(std::move(node), std::move(references), 1, 1);
}

AstResult<NativeExpression> native_enum_value(const core::ValueLiteral& value) {
  if (!std::holds_alternative<core::meaning::Enum>(value.value_type.meaning)) {
    return std::unexpected(construction_error("enum expression requires an exact enum member"));
  }
  AstExpression node = make_expression(
      expr::Path{name_path_from_segments("_native_enum", "_member", kEmptyRange)}, kEmptyRange);
  node.nominal_value = core::Box<core::ValueLiteral>(value);
  References references{native_reference::ExactValue{value}};
  return with_root(std::move(node), std::move(references), 1, 1);
}

NativeExpression native_complex_literal(double re, double im) {
  DecimalResult<DecimalLiteral> real = decimal_from_f64(re);
  DecimalResult<DecimalLiteral> imaginary = decimal_from_f64(im);
  if (!real || !imaginary) return native_error_expression(std::string(kNonFinite));
  return native_call("math.complex", operand_list(real_literal(std::move(*real)),
                                                  real_literal(std::move(*imaginary))));
}

NativeExpression native_unary(AstUnaryOperator op, NativeExpression operand) {
  return build(operand_list(std::move(operand)), [op](std::vector<AstExpression> nodes) {
    return expr::Unary{op, std::move(nodes[0])};
  });
}

NativeExpression native_binary(NativeExpression left, AstBinaryOperator op,
                               NativeExpression right) {
  return build(operand_list(std::move(left), std::move(right)),
               [op](std::vector<AstExpression> nodes) {
                 return expr::Binary{op, std::move(nodes[0]), std::move(nodes[1])};
               });
}

NativeExpression native_index(NativeExpression target, std::uint32_t ordinal) {
  return build(operand_list(std::move(target), ordinal_leaf(ordinal)),
               [](std::vector<AstExpression> nodes) {
                 return expr::Index{std::move(nodes[0]), std::move(nodes[1])};
               });
}

NativeExpression native_slice(NativeExpression target, std::uint32_t lower, std::uint32_t upper) {
  return build(operand_list(std::move(target), ordinal_leaf(lower), ordinal_leaf(upper)),
               [](std::vector<AstExpression> nodes) {
                 return expr::Slice{std::move(nodes[0]), std::move(nodes[1]), std::move(nodes[2])};
               });
}

NativeExpression native_array(std::vector<NativeExpression> elements) {
  return build(std::move(elements),
               [](std::vector<AstExpression> nodes) { return expr::Array{std::move(nodes)}; });
}

NativeExpression native_call(std::string_view callee, std::vector<NativeExpression> arguments) {
  return build(std::move(arguments), [callee](std::vector<AstExpression> nodes) {
    return expr::Call{dotted(callee), call_args::Positional{std::move(nodes)}};
  });
}

NativeExpression native_derivative(const native::Field& field) {
  return native_call("derivative", operand_list(native_declaration_reference(
                                       field.identity, field.name, ReferencedKind::Field)));
}

NativeExpression native_grad(NativeExpression value) {
  return native_call("grad", operand_list(std::move(value)));
}

NativeExpression native_div(NativeExpression value) {
  return native_call("div", operand_list(std::move(value)));
}

NativeExpression native_integral(NativeExpression value, NativeExpression measure) {
  return native_call("integral", operand_list(std::move(value), std::move(measure)));
}

NativeExpression native_measure(const DomainHandle& domain) {
  return native_call("measure", operand_list(domain_name_leaf(domain)));
}

NativeExpression native_trace(NativeExpression value, const DomainHandle& on,
                              const DomainHandle& from) {
  std::vector<NativeExpression> operands = operand_list(std::move(value));
  std::vector<std::string_view> selectors;
  if (on) {
    operands.push_back(domain_name_leaf(on));
    selectors.push_back("on");
  }
  if (from) {
    operands.push_back(domain_name_leaf(from));
    selectors.push_back("from");
  }
  return build(std::move(operands), [&selectors](std::vector<AstExpression> nodes) {
    std::vector<AstExpression> positional;
    positional.push_back(std::move(nodes[0]));
    if (selectors.empty()) {
      return expr::Call{dotted("trace"), call_args::Positional{std::move(positional)}};
    }
    std::vector<AstNamedArgument> named;
    for (std::size_t i = 0; i < selectors.size(); ++i) {
      named.push_back(AstNamedArgument{AstComments{}, std::string(selectors[i]),
                                       std::move(nodes[i + 1]), kEmptyRange});
    }
    return expr::Call{dotted("trace"), call_args::Mixed{std::move(positional), std::move(named)}};
  });
}

AstResult<AstExpression> checked_ast_from_native(const NativeExpression& expression,
                                                 const core::GraphPath& path,
                                                 SyntheticSourceMap& table,
                                                 const NativeDocumentScope& scope) {
  if (const std::string* error = expression.error()) {
    return std::unexpected(construction_error(*error));
  }
  AstExpression tree = *std::get<std::shared_ptr<AstExpression>>(expression.root);

  // Children before parents, each node's children in their listed order; an
  // explicit stack keeps the walk off the call stack.
  struct Frame {
    AstExpression* node;
    bool expanded;
  };
  std::vector<Frame> stack{{&tree, false}};
  while (!stack.empty()) {
    Frame frame = stack.back();
    stack.pop_back();
    if (frame.expanded) {
      ZT_TRY_VOID(place_node(*frame.node, path, table, scope));
      continue;
    }
    stack.push_back({frame.node, true});
    std::vector<AstExpression*> children = children_of(*frame.node);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      stack.push_back({*child, false});
    }
  }
  ZT_TRY_VOID(validate_ast_expression(tree));
  return tree;
}

}  // namespace zentar::lang
