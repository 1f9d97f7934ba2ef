#pragma once
// Unit expressions of physical dimensions, written in the SI base units:
// the tree that stands for a dimension wherever a value built from data has
// to appear in source form.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "core/diagnostic.hpp"
#include "core/dimension.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::lang {

// Where the nodes of a unit expression get their ranges. One algorithm
// serves three callers: quantity literals (one shared range), node counting
// (empty ranges, one count per node) and trees built from authored data
// (fresh synthetic ranges recorded against a graph path).
class UnitRangePolicy {
 public:
  static UnitRangePolicy shared(TextRange range);
  static UnitRangePolicy counting(std::uint64_t& nodes);
  static UnitRangePolicy synthetic(
      std::uint32_t& next, const core::GraphPath& labels,
      std::unordered_map<TextRange, core::GraphPath, TextRangeHash>& paths);

  // The range of the next node produced, with the policy's side effect.
  TextRange take();

 private:
  enum class Kind : std::uint8_t { Shared, Counting, Synthetic };
  Kind kind_ = Kind::Shared;
  TextRange range_;
  std::uint64_t* nodes_ = nullptr;
  std::uint32_t* next_ = nullptr;
  const core::GraphPath* labels_ = nullptr;
  std::unordered_map<TextRange, core::GraphPath, TextRangeHash>* paths_ = nullptr;
};

// The factors of a dimension, one per base dimension with a nonzero
// exponent, in base-dimension order: "kg", "m", "s", "A", "K", "mol", "cd",
// raised to the exponent unless it is 1. A negative exponent is a `Unary`
// `Neg` around the unsigned numeral, the form the parser gives "m^-2", so a
// printed and re-parsed unit compares equal to the one built here.
// Factors are produced on demand so that callers joining them draw ranges
// in production order. The policy must outlive the generator.
class DimensionUnitFactors {
 public:
  DimensionUnitFactors(const core::DimExponents& dimension, UnitRangePolicy& policy)
      : dimension_(dimension), policy_(policy) {}
  std::optional<AstExpression> next();

 private:
  core::DimExponents dimension_;
  UnitRangePolicy& policy_;
  std::size_t base_ = 0;
};

DimensionUnitFactors dimension_unit_factors(const core::DimExponents& dimension,
                                            UnitRangePolicy& policy);

// The factors joined left to right by multiplication; the number 1.0 for a
// dimensionless value.
AstExpression dimension_unit_expression(const core::DimExponents& dimension,
                                        UnitRangePolicy& policy);

// The unit expression with a fresh synthetic range per node.
AstExpression format_dimension_expression(
    const core::DimExponents& dimension, std::uint32_t& next, const core::GraphPath& labels,
    std::unordered_map<TextRange, core::GraphPath, TextRangeHash>& paths);
// The unit expression with `range` on every node (quantity literals).
AstExpression shared_range_dimension_expression(const core::DimExponents& dimension,
                                                TextRange range);
// Adds the number of nodes of the unit expression to `nodes`, saturating.
void count_dimension_expression_nodes(const core::DimExponents& dimension, std::uint64_t& nodes);

}  // namespace zentar::lang
