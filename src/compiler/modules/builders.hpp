#pragma once
// Checked builders of the declarations the compiler synthesizes rather than
// parses (pass-through Parameters, a wrapper Model around a selected
// Component, Ports, instances), so that no synthesized node can hold what the
// parser would refuse. Each checks its parts in a fixed order and returns the
// node, with empty metadata, or the message of the first failed check; the
// caller chooses the code. Named bindings, Relations, name paths and
// identifiers are built by the syntax tree's own checked factories
// (`checked_named_binding`, `checked_relation`, `checked_name_path`,
// `checked_identifier`).

#include <optional>
#include <string>
#include <vector>

#include "lang/ast/compile_time.hpp"
#include "lang/ast/component_items.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/port.hpp"
#include "lang/ast/type.hpp"

namespace zentar::compiler {

// Interface, name ("component Port"), range.
lang::AstResult<lang::AstPortDeclaration> checked_component_port(bool is_public, std::string name,
                                                                 lang::AstPortInterface interface,
                                                                 lang::TextRange range);
// Interface, name ("Port"), range; not public.
lang::AstResult<lang::AstPortDeclaration> checked_port(std::string name,
                                                       lang::AstPortInterface interface,
                                                       lang::TextRange range);

// The type rebuilt at its own range, the default value when there is one,
// name ("component Parameter"), range. The type is stored as given, with its
// binding.
lang::AstResult<lang::AstParameterDeclaration> checked_component_parameter(
    bool is_public, std::string name, lang::AstType type, std::optional<lang::AstExpression> value,
    lang::TextRange range);

// A Parameter with a value, as selection and expansion write into a Model:
// value, name ("Parameter"), range.
lang::AstResult<lang::AstModelParameter> checked_parameter(std::string name, lang::AstType type,
                                                           lang::AstExpression value,
                                                           lang::TextRange range);

// Component path, each binding as a Parameter binding, name ("instance"),
// range. The family binder is stored unchecked.
lang::AstResult<lang::AstInstance> checked_instance(std::string name, lang::NamePath component,
                                                    std::optional<lang::AstFamilyBinder> binder,
                                                    std::vector<lang::AstNamedArgument> bindings,
                                                    lang::TextRange range);

// Signature entries, then each body item (coordinates by their factor rule,
// IndexSets as "range" definitions, other items as built), name ("model"),
// range. No formulations.
lang::AstResult<lang::AstModelDefinition> checked_model(
    bool is_public, std::string name, std::vector<lang::AstSignatureEntry> signature,
    std::vector<lang::AstModelItem> items, lang::TextRange range);

}  // namespace zentar::compiler
