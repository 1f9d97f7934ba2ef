#pragma once
// `_AstFormulation`: one weak or harmonic formulation authored from Python.
// Its factories check only the shape of their inputs, the inventory limits
// and the test dimensions; the formulation is checked as a whole when a
// definition takes it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lang/ast/formulation.hpp"
#include "lang/factory/formulation_checks.hpp"
#include "python/authoring/ast_declarations.hpp"
#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

// Items per list (relations, tests, equations) of a weak formulation.
inline constexpr std::size_t kWeakInventoryLimit = 8;
// Items per list (relations, excitations, amplitudes) of a harmonic one.
inline constexpr std::size_t kHarmonicInventoryLimit = 256;

// The content of a formulation before it has a range.
struct AuthoredFormulation {
  lang::FormulationHead head;
  std::vector<lang::AstExpressionPair> equations;
};

PyClass& ast_formulation_class();

// The formulation of an `_AstFormulation`, or null for any other object.
const AuthoredFormulation* authored_formulation_of(PyObject* object);

// Checks a copy of the formulation, placed at the range of `ordinal`, against
// the definition it is declared in and adds it to the definition's
// formulations; a refusal is a `ModuleError` and leaves the definition as it
// was.
PyResult<void> check_definition_formulation(const AuthoredFormulation& formulation,
                                            std::uint32_t ordinal, AuthoredDefinition& definition);

}  // namespace zentar::python
