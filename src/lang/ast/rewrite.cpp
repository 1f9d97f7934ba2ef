#include "lang/ast/rewrite.hpp"

#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zentar::lang {
namespace {

// The text of the first segment, or nothing for a path without segments.
// Tolerates segment bounds outside the text: the walk takes unvalidated trees.
std::optional<std::string_view> first_segment(const NamePath& path) {
  if (path.segments.empty()) return std::nullopt;
  const auto [start, end] = path.segments.front();
  const std::string_view text(path.text);
  if (start > end || end > text.size()) return std::nullopt;
  return text.substr(start, end - start);
}

// Hides every reference that starts with a reduction's member from the
// resolver around it, so that the member is never seen outside its scope.
class ShadowingResolver final : public ReferenceResolver {
 public:
  ShadowingResolver(ReferenceResolver& outer, std::string_view member)
      : outer_(outer), member_(member) {}
  std::optional<NamePath> resolve_reference(const NamePath& path) override {
    const std::optional<std::string_view> first = first_segment(path);
    if (first && *first == member_) return std::nullopt;
    return outer_.resolve_reference(path);
  }

 private:
  ReferenceResolver& outer_;
  std::string_view member_;
};

class Rewriter {
 public:
  explicit Rewriter(ReferenceResolver& resolver) : resolver_(resolver) {}

  AstExpression expression(const AstExpression& node) {
    return AstExpression{node.nominal_value, node.value_type, kind(node), node.range};
  }

 private:
  // An offered path; an answer takes the offered path's range.
  NamePath offer(const NamePath& path) {
    std::optional<NamePath> answer = resolver_.resolve_reference(path);
    if (!answer) return path;
    answer->range = path.range;
    return std::move(*answer);
  }

  core::Box<AstExpression> boxed(const core::Box<AstExpression>& node) { return expression(*node); }

  std::vector<AstExpression> list(const std::vector<AstExpression>& nodes) {
    std::vector<AstExpression> out;
    out.reserve(nodes.size());
    for (const AstExpression& node : nodes) out.push_back(expression(node));
    return out;
  }

  std::vector<NamePath> offered_paths(const std::vector<NamePath>& paths) {
    std::vector<NamePath> out;
    out.reserve(paths.size());
    for (const NamePath& path : paths) out.push_back(offer(path));
    return out;
  }

  std::vector<AstPointBinding> points(const std::vector<AstPointBinding>& bindings) {
    std::vector<AstPointBinding> out;
    out.reserve(bindings.size());
    for (const AstPointBinding& binding : bindings) {
      NamePath coordinate = offer(binding.coordinate);
      out.push_back(AstPointBinding{std::move(coordinate), boxed(binding.value)});
    }
    return out;
  }

  std::vector<AstNamedArgument> named(const std::vector<AstNamedArgument>& arguments) {
    std::vector<AstNamedArgument> out;
    out.reserve(arguments.size());
    for (const AstNamedArgument& argument : arguments) {
      out.push_back(AstNamedArgument{argument.metadata, argument.name, boxed(argument.value),
                                     argument.range});
    }
    return out;
  }

  AstCallArguments arguments(const AstCallArguments& arguments) {
    return std::visit(
        [&](const auto& form) -> AstCallArguments {
          using T = std::decay_t<decltype(form)>;
          if constexpr (std::is_same_v<T, call_args::Positional>) {
            return call_args::Positional{list(form.values)};
          } else if constexpr (std::is_same_v<T, call_args::Named>) {
            return call_args::Named{named(form.arguments)};
          } else {
            std::vector<AstExpression> positional = list(form.positional);
            return call_args::Mixed{std::move(positional), named(form.named)};
          }
        },
        arguments);
  }

  // Every brace initializer below lists its fields in visiting order; C++
  // evaluates braced initializers left to right, so the resolver sees the
  // references in that order.
  AstExpressionKind kind(const AstExpression& node) {
    return std::visit(
        [&](const auto& k) -> AstExpressionKind {
          using T = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<T, expr::CoordinateMapFactor>) {
            return expr::CoordinateMapFactor{k.factor, offered_paths(k.source), points(k.points)};
          } else if constexpr (std::is_same_v<T, expr::Pullback>) {
            return expr::Pullback{boxed(k.value), offered_paths(k.source), points(k.points)};
          } else if constexpr (std::is_same_v<T, expr::Evaluate>) {
            return expr::Evaluate{boxed(k.value), points(k.points), k.side};
          } else if constexpr (std::is_same_v<T, expr::Partial>) {
            return expr::Partial{boxed(k.value), offer(k.wrt), offered_paths(k.holding)};
          } else if constexpr (std::is_same_v<T, expr::Boolean> ||
                               std::is_same_v<T, expr::Number> ||
                               std::is_same_v<T, expr::Quantity>) {
            // A quantity's unit names units, not references.
            return k;
          } else if constexpr (std::is_same_v<T, expr::Array>) {
            return expr::Array{list(k.values)};
          } else if constexpr (std::is_same_v<T, expr::Tuple>) {
            return expr::Tuple{list(k.values)};
          } else if constexpr (std::is_same_v<T, expr::Index>) {
            return expr::Index{boxed(k.value), boxed(k.index)};
          } else if constexpr (std::is_same_v<T, expr::Slice>) {
            return expr::Slice{boxed(k.value), boxed(k.lower), boxed(k.upper)};
          } else if constexpr (std::is_same_v<T, expr::Member>) {
            return expr::Member{boxed(k.value), k.member};
          } else if constexpr (std::is_same_v<T, expr::Name>) {
            std::optional<NamePath> answer =
                resolver_.resolve_reference(name_path_from_segment(k.name, node.range));
            if (!answer) return k;
            answer->range = node.range;
            return name_expression_from_path(std::move(*answer));
          } else if constexpr (std::is_same_v<T, expr::Path>) {
            std::optional<NamePath> answer = resolver_.resolve_reference(k.path);
            if (!answer) return k;
            answer->range = k.path.range;
            return name_expression_from_path(std::move(*answer));
          } else if constexpr (std::is_same_v<T, expr::BoundaryPort>) {
            std::optional<NamePath> answer = resolver_.resolve_reference(*k.port);
            return expr::BoundaryPort{answer ? core::Box<NamePath>(std::move(*answer)) : k.port,
                                      k.selector};
          } else if constexpr (std::is_same_v<T, expr::Unary>) {
            return expr::Unary{k.op, boxed(k.operand)};
          } else if constexpr (std::is_same_v<T, expr::Binary>) {
            return expr::Binary{k.op, boxed(k.left), boxed(k.right)};
          } else if constexpr (std::is_same_v<T, expr::Case>) {
            core::Box<AstExpression> scrutinee = boxed(k.scrutinee);
            std::vector<AstCaseArm> arms;
            arms.reserve(k.arms.size());
            for (const AstCaseArm& arm : k.arms) {
              NamePath pattern = offer(arm.pattern);
              arms.push_back(
                  AstCaseArm{std::move(pattern), boxed(arm.value), arm.literal, arm.range});
            }
            return expr::Case{std::move(scrutinee), std::move(arms)};
          } else if constexpr (std::is_same_v<T, expr::Select>) {
            return expr::Select{boxed(k.condition), boxed(k.then_value), boxed(k.else_value)};
          } else if constexpr (std::is_same_v<T, expr::Reduction>) {
            AstFamilyBinder binder{k.binder.member, offer(k.binder.set), k.binder.range};
            ShadowingResolver shadowing(resolver_, k.binder.member);
            AstExpression body = Rewriter(shadowing).expression(*k.body);
            return expr::Reduction{k.op, std::move(binder), std::move(body)};
          } else {
            static_assert(std::is_same_v<T, expr::Call>);
            NamePath callee = offer(k.callee);
            return expr::Call{std::move(callee), arguments(k.arguments)};
          }
        },
        node.kind);
  }

  ReferenceResolver& resolver_;
};

}  // namespace

AstExpression rewrite_expression_references(const AstExpression& expression,
                                            ReferenceResolver& resolver) {
  return Rewriter(resolver).expression(expression);
}

AstExpressionKind name_expression_from_path(NamePath path) {
  if (path.segment_count() >= 2) return expr::Path{std::move(path)};
  return expr::Name{std::move(path.text)};
}

CallArgumentValues::CallArgumentValues(const AstCallArguments& arguments) {
  if (const auto* positional = std::get_if<call_args::Positional>(&arguments)) {
    positional_ = positional->values;
  } else if (const auto* named = std::get_if<call_args::Named>(&arguments)) {
    named_ = named->arguments;
  } else {
    const auto& mixed = std::get<call_args::Mixed>(arguments);
    positional_ = mixed.positional;
    named_ = mixed.named;
  }
}

const AstExpression& CallArgumentValues::operator[](std::size_t index) const {
  if (index < positional_.size()) return positional_[index];
  return *named_[index - positional_.size()].value;
}

CallArgumentValues call_argument_iter(const AstCallArguments& arguments) {
  return CallArgumentValues(arguments);
}

}  // namespace zentar::lang
