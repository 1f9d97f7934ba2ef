#pragma once
// The table of a document's resolved pure operators and the resolver that
// produces it, which the source identity takes so that operators are
// resolved exactly as compilation resolves them.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "lang/ast/document.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::compiler {

// The resolved pure operators of one document, by name.
using PureOperatorTable = std::map<std::string, schema::PureOperatorDefinition, std::less<>>;

// Resolves every pure operator of a document (`label` names the source in
// its diagnostics), or gives the resolution's first diagnostic. The identity
// pass takes the compiler's resolver through this, so that the operators are
// resolved exactly as compilation resolves them.
using PureOperatorResolver = std::function<core::Expected<PureOperatorTable>(
    std::string_view label, const lang::AstDocument& document)>;

}  // namespace zentar::compiler
