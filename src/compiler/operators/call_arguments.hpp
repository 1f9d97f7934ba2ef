#pragma once
// Named arguments of a call of a pure operator, bound to its formals.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "lang/ast/expression.hpp"

namespace zentar::compiler {

// The values of a named-argument call bound to an operator's formals, in
// formal order. Fails with a ZT0603 diagnostic at `label` and the call's (or
// the offending argument's) range.
core::Expected<std::vector<const lang::AstExpression*>> bind_operator_call_arguments(
    std::string_view label, lang::TextRange call_range, std::span<const std::string> formals,
    const lang::AstCallArguments& arguments);

}  // namespace zentar::compiler
