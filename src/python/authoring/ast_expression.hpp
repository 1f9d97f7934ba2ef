#pragma once
// `_AstExpression`: one validated syntax-tree expression built from Python
// without source text. Each handle carries the depth and node count of its
// tree, so that every builder checks the authoring limits with one addition
// per direct child instead of walking trees.

#include <cstdint>
#include <optional>
#include <string_view>

#include "lang/ast/expression.hpp"
#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

// Authoring limits of one expression.
inline constexpr std::uint64_t kMaxAuthoredDepth = 64;
inline constexpr std::uint64_t kMaxAuthoredNodes = 4096;
inline constexpr std::size_t kMaxAuthoredChildren = 4096;
inline constexpr std::size_t kMaxNumericTextBytes = 1024;
inline constexpr std::size_t kMaxEvaluationBindings = 64;

struct AuthoredExpression {
  lang::AstExpression expression;
  std::uint64_t depth = 1;
  std::uint64_t node_count = 1;
};

PyClass& ast_expression_class();

// The expression of an `_AstExpression`, or null for any other object.
const AuthoredExpression* authored_expression_of(PyObject* object);

// An `_AstExpression` argument (TypeError with the parameter note otherwise).
PyResult<const AuthoredExpression*> expression_argument(PyObject* value,
                                                        std::string_view parameter);
// None or an `_AstExpression`.
PyResult<const AuthoredExpression*> optional_expression_argument(PyObject* value,
                                                                 std::string_view parameter);

}  // namespace zentar::python
