#pragma once
// The per-node step of graph typing: hands a node to the rule of its kind
// with the types of its operands, which always precede it. Symbol nodes are
// the typing context's business and are answered by the driver itself
// (driver.hpp); every other kind is typed here, once per Domain form.

#include <optional>
#include <span>
#include <variant>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// The one question the per-node step asks a context: the support of the
// boundary Domain a Trace or NormalComponent applies on, if it knows one.
template <class D>
class BoundaryScopeLookup {
 public:
  virtual std::optional<ExpressionSupport<D>> domain_support(const core::Ulid& domain) const = 0;

 protected:
  ~BoundaryScopeLookup() = default;
};

// An operand is untyped (its failure was reported where it arose), or an
// operand id is not below the node's own: no type and no error.
struct UntypedNode {
  friend constexpr bool operator==(UntypedNode, UntypedNode) { return true; }
};

template <class D>
using OperatorNodeOutcome = std::variant<ExpressionType<D>, UntypedNode, KernelTypingError<D>>;

// Types node `index` of `dag` (not a Symbol node) from `earlier`, the entries
// of nodes 0 to index-1. The outer error is an internal fault (ZT0002): a
// broken graph invariant (a Symbol node, a missing pure-operator definition,
// a map operand that vanished after it was checked).
template <class D>
core::Expected<OperatorNodeOutcome<D>> infer_operator_node_type(
    const ExprDag& dag, ExprId index, std::span<const std::optional<ExpressionType<D>>> earlier,
    const BoundaryScopeLookup<D>& boundaries);

// The check every node's type passes: an admitted value type, and a Boolean
// only as the plain Boolean type. The support plays no part.
bool passes_node_value_type_check(const core::ValueType& type);

}  // namespace zentar::schema
