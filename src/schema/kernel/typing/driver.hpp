#pragma once
// The one entry through which every layer types an expression graph. Nodes
// are typed in id order (operands always precede their users) through a
// typing context that says what the graph's symbols and boundary Domains
// stand for; the roots are then checked against the caller's root contract.
// Typing never stops at the first failure: every failing node is reported
// once, where it fails, and the nodes that depend on it stay untyped without
// errors of their own. The result is all or nothing: every node's type, or
// every error.
//
// Include this header only where a context is instantiated; the rules it
// calls are compiled once per Domain form elsewhere.

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "core/checked.hpp"
#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/reserve.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/node_dispatch.hpp"
#include "schema/kernel/typing/root_contract.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// What a typing context provides: its Domain form, its symbol error, the
// type of a symbol, and the support of a boundary Domain (contexts of the
// unnamed form answer nothing). A context is only read, and may be shared by
// concurrent runs.
template <class C>
concept KernelTypingContext = requires(const C& context, const ExprSymbol& symbol,
                                       const core::Ulid& domain) {
  typename C::Domain;
  typename C::SymbolError;
  {
    context.type_symbol(symbol)
    } -> std::same_as<std::expected<ExpressionType<typename C::Domain>, typename C::SymbolError>>;
  {
    context.domain_support(domain)
    } -> std::same_as<std::optional<ExpressionSupport<typename C::Domain>>>;
};

// A typed graph: the graph unchanged and one type per node, in id order.
template <class D>
struct TypedExprDag {
  ExprDag dag;
  std::vector<ExpressionType<D>> types;
};

template <class D, class E>
using DagTypingOutcome = std::expected<TypedExprDag<D>, std::vector<NodeTypingError<D, E>>>;

// The symbol of a Symbol node its context could not type, with the
// context's own error.
template <class E>
struct SymbolFailure {
  ExprSymbol symbol;
  E error;
};

// What typing one node gives: its type, nothing (an operand is untyped, so
// the fault was reported where it arose), or the one error of this node.
template <class D, class E>
using NodeTypeOutcome =
    std::variant<ExpressionType<D>, UntypedNode, SymbolFailure<E>, KernelTypingError<D>>;

namespace impl {

template <KernelTypingContext C>
class ContextBoundaryLookup final : public BoundaryScopeLookup<typename C::Domain> {
 public:
  explicit ContextBoundaryLookup(const C& context) : context_(context) {}
  std::optional<ExpressionSupport<typename C::Domain>> domain_support(
      const core::Ulid& domain) const override {
    return context_.domain_support(domain);
  }

 private:
  const C& context_;
};

template <KernelTypingContext C>
core::Expected<NodeTypeOutcome<typename C::Domain, typename C::SymbolError>> infer_node_type(
    const ExprDag& dag, ExprId index,
    std::span<const std::optional<ExpressionType<typename C::Domain>>> earlier, const C& context,
    const BoundaryScopeLookup<typename C::Domain>& boundaries) {
  using Outcome = NodeTypeOutcome<typename C::Domain, typename C::SymbolError>;
  if (const auto* symbol = std::get_if<expr::Symbol>(&dag.nodes()[index].kind)) {
    auto answer = context.type_symbol(symbol->symbol);
    if (answer) return Outcome(std::move(*answer));
    return Outcome(SymbolFailure<typename C::SymbolError>{symbol->symbol, std::move(answer).error()});
  }
  auto outcome = infer_operator_node_type(dag, index, earlier, boundaries);
  if (!outcome) return std::unexpected(std::move(outcome).error());
  return std::visit([](auto&& alternative) { return Outcome(std::move(alternative)); },
                    std::move(*outcome));
}

}  // namespace impl

// Types node `index` of `dag` from `earlier`, the entries of nodes 0 to
// index-1: a Symbol through the context, every other kind through its rule.
// The outer error is an internal fault (ZT0002), never a typing error.
template <KernelTypingContext C>
core::Expected<NodeTypeOutcome<typename C::Domain, typename C::SymbolError>> infer_node_type(
    const ExprDag& dag, ExprId index,
    std::span<const std::optional<ExpressionType<typename C::Domain>>> earlier,
    const C& context) {
  const impl::ContextBoundaryLookup<C> boundaries(context);
  return impl::infer_node_type(dag, index, earlier, context, boundaries);
}

// Types every node of `dag`, then checks its roots against `root_contract`
// (contracts 3, 4 and 7 compare root supports with `relation_support`).
// Errors come node by node in id order, then the root errors in root order.
// The outer error is an internal fault (ZT0002: a broken graph invariant;
// ZT0001: the type table cannot be reserved), never a typing error.
template <KernelTypingContext C>
core::Expected<DagTypingOutcome<typename C::Domain, typename C::SymbolError>> type_expr_dag(
    ExprDag dag, std::optional<ExpressionSupport<typename C::Domain>> relation_support,
    const C& context, RootContract root_contract) {
  using D = typename C::Domain;
  using E = typename C::SymbolError;
  using Error = NodeTypingError<D, E>;
  const std::size_t n = dag.nodes().size();
  std::vector<std::optional<ExpressionType<D>>> table;
  ZT_TRY_VOID(core::try_reserve(table, n, "expression types"));
  std::vector<Error> errors;
  const impl::ContextBoundaryLookup<C> boundaries(context);

  for (std::size_t i = 0; i < n; ++i) {
    const auto index = core::checked_cast<ExprId>(i);
    if (!index) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0002", "ExprDag indices are portable u32"));
    }
    std::optional<ExpressionType<D>> typed;
    auto outcome = impl::infer_node_type(
        dag, *index, std::span<const std::optional<ExpressionType<D>>>(table), context, boundaries);
    if (!outcome) return std::unexpected(std::move(outcome).error());
    if (auto* type = std::get_if<ExpressionType<D>>(&*outcome)) {
      typed = std::move(*type);
    } else if (auto* failure = std::get_if<SymbolFailure<E>>(&*outcome)) {
      errors.emplace_back(
          typename Error::Symbol{*index, std::move(failure->symbol), std::move(failure->error)});
    } else if (auto* error = std::get_if<KernelTypingError<D>>(&*outcome)) {
      errors.emplace_back(typename Error::Type{*index, std::move(*error)});
    }
    if (typed && !passes_node_value_type_check(typed->value_type)) {
      errors.emplace_back(
          typename Error::Type{*index, KernelTypingErrorKind::ScalarDomainMismatch});
      typed.reset();
    }
    table.push_back(std::move(typed));
  }

  for (auto& [root, error] : check_expression_roots<D>(
           dag.roots(), std::span<const std::optional<ExpressionType<D>>>(table), relation_support,
           root_contract)) {
    errors.emplace_back(typename Error::Type{root, std::move(error)});
  }
  if (!errors.empty()) return DagTypingOutcome<D, E>(std::unexpect, std::move(errors));

  std::vector<ExpressionType<D>> types;
  ZT_TRY_VOID(core::try_reserve(types, n, "expression types"));
  for (auto& entry : table) {
    if (!entry) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0002", "error-free inference types every node"));
    }
    types.push_back(std::move(*entry));
  }
  return DagTypingOutcome<D, E>(TypedExprDag<D>{std::move(dag), std::move(types)});
}

}  // namespace zentar::schema
