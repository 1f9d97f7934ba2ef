#pragma once
// The checked factory of authored formulations: the authoring layer builds a
// formulation from data through it, so every formulation that reaches a
// definition has passed the same checks, in the same order.

#include <string>
#include <vector>

#include "lang/ast/formulation.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::lang {

// Everything of a formulation except its equations and range.
struct FormulationHead {
  std::string name;
  std::vector<std::string> relations;
  AstFormulationBinder variant;
};

// Checks, in order: the equations against the variant (none for a harmonic
// request, at least one otherwise, every side a valid expression), the name,
// the relations, the variant's own data, the range. The first failure is the
// result. The formulation gets empty comments and no gauge.
AstResult<AstFormulation> build_formulation(FormulationHead head,
                                            std::vector<AstExpressionPair> equations,
                                            TextRange range);

}  // namespace zentar::lang
