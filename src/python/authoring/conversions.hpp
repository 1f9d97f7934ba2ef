#pragma once
// Element conversions of the authoring API: each turns one element of a
// Python argument sequence (already extracted by its caller) into a syntax
// node. A caller converts its elements in order and stops at the first
// failure, building nothing.

#include <set>
#include <string>
#include <utility>

#include "lang/ast/compile_time.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/formulation.hpp"
#include "lang/ast/type.hpp"
#include "python/kit/py.hpp"

namespace zentar::python {

// `Domain.box` bounds: a tuple (or tuple subclass) of two items that the
// interpreter converts to floats. Neither order nor finiteness is tested.
PyResult<std::pair<double, double>> box_bound_pair(PyObject* argument);

// A public dimension alias from (name, dimension type, ordinal).
PyResult<lang::AstLet> dimension_alias_from_input(std::string name, const lang::AstType& dimension,
                                                  std::uint32_t ordinal);

// The amplitude field (role Variable, regularity Unspecified, no clock,
// range (0, 0)) and the unknown it stands for, stored unchanged.
PyResult<lang::AstAmplitudeMapping> amplitude_mapping_from_input(
    std::string amplitude, std::string unknown, const lang::AstType& type,
    std::optional<std::string> support);

// (formal name, type text).
PyResult<std::pair<std::string, std::string>> operator_formal_descriptor(
    const lang::AstOperatorFormal& formal);

// A holding name of `partial`; `used` starts with the `wrt` text and grows by
// each converted name, so a repeat is refused.
PyResult<lang::NamePath> holding_name_from_expression(const lang::AstExpression& expression,
                                                      std::set<std::string>& used);

// A source coordinate of `pullback` or `coordinate_map_factor`; repeats are
// left to the validation of the finished node.
PyResult<lang::NamePath> source_coordinate_from_expression(const lang::AstExpression& expression);

}  // namespace zentar::python
