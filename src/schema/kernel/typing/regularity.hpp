#pragma once
// The regularity check of boundary traces. A trace of a Field exists only
// when the Field is regular enough: a full trace needs an H1-like Field, a
// normal trace an H(div)-like one. The check propagates what is known of each
// node's regularity through a typed graph, in one forward pass, reports every
// trace that exceeds its operand's regularity, and lets a normal trace that
// exists only weakly flow through linear operations and smooth multipliers
// only.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/expected.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/pure_operator/application_rules.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// The authored continuum regularity of a Field.
enum class SpatialRegularity : std::uint8_t {
  Unspecified = 0,
  L2 = 1,
  H1 = 2,
  HCurl = 3,
  HDiv = 4,
  Smooth = 5,
};

// What is known of the regularity of one node's value, one bit per flag.
using RegularityFlags = std::uint8_t;
namespace regularity {
inline constexpr RegularityFlags kFullTrace = 1;
inline constexpr RegularityFlags kNormalTrace = 2;
inline constexpr RegularityFlags kTangentialTrace = 4;
inline constexpr RegularityFlags kSmooth = 8;  // smooth functions keep the regularity
inline constexpr RegularityFlags kSpatiallyConstant = 16;
inline constexpr RegularityFlags kWeakTrace = 32;  // depends on a weak normal trace
inline constexpr RegularityFlags kH1 = kFullTrace | kNormalTrace | kTangentialTrace;
inline constexpr RegularityFlags kSmoothValue = kH1 | kSmooth;
inline constexpr RegularityFlags kAll = kSmoothValue | kSpatiallyConstant;
}  // namespace regularity

RegularityFlags regularity_flags(SpatialRegularity regularity);

// Answers for Symbol nodes: the authored regularity of what the symbol names.
class RegularitySource {
 public:
  virtual SpatialRegularity symbol_spatial_regularity(ExprId index,
                                                      const ExprSymbol& symbol) const = 0;

 protected:
  ~RegularitySource() = default;
};

// A regularity per node index, supplied by the caller for every node.
class RegularityTable final : public RegularitySource {
 public:
  explicit RegularityTable(std::vector<SpatialRegularity> by_node) : by_node_(std::move(by_node)) {}
  SpatialRegularity symbol_spatial_regularity(ExprId index, const ExprSymbol&) const override {
    return index < by_node_.size() ? by_node_[index] : SpatialRegularity::Unspecified;
  }

 private:
  std::vector<SpatialRegularity> by_node_;
};

// The state of one run over one graph: the flags of the nodes visited so
// far, and the polynomial class of each applied definition, by digest.
struct RegularityState {
  std::vector<RegularityFlags> flags;
  std::map<PureOperatorDigest, PolynomialClass> definitions;
};

// Checks node `index` of `dag`, whose nodes 0 to index-1 are already in
// `state`, and appends its flags. `types` holds the type of every node. The
// outer error is an internal fault (ZT0002): a broken graph invariant.
template <class D>
core::Expected<std::optional<KernelTypingError<D>>> check_node_regularity(
    RegularityState& state, const ExprDag& dag, ExprId index,
    std::span<const ExpressionType<D>> types, const RegularitySource& source);

// Every failing node of a typed graph, in id order (nothing at all when the
// graph has no Trace or NormalComponent node).
template <class D>
core::Expected<std::vector<std::pair<ExprId, KernelTypingError<D>>>> regularity_failures(
    const ExprDag& dag, std::span<const ExpressionType<D>> types, const RegularitySource& source);

// The failures as node typing errors; absent when no node fails.
template <class D, class E>
core::Expected<std::optional<std::vector<NodeTypingError<D, E>>>> check_expression_regularity(
    const ExprDag& dag, std::span<const ExpressionType<D>> types, const RegularitySource& source) {
  auto failures = ZT_TRY(regularity_failures<D>(dag, types, source));
  if (failures.empty()) return std::nullopt;
  std::vector<NodeTypingError<D, E>> errors;
  errors.reserve(failures.size());
  for (auto& [node, error] : failures) {
    errors.emplace_back(typename NodeTypingError<D, E>::Type{node, std::move(error)});
  }
  return errors;
}

}  // namespace zentar::schema
