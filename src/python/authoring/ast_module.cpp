#include "python/authoring/ast_module.hpp"

#include <array>
#include <memory>
#include <set>
#include <utility>

#include "compiler/modules/module_input.hpp"
#include "core/core_debug.hpp"
#include "core/debug.hpp"
#include "lang/ast/component_items.hpp"
#include "lang/ast/metadata.hpp"
#include "lang/ast/nominal.hpp"
#include "lang/ast/port.hpp"
#include "lang/ast/property_declaration.hpp"
#include "lang/formatter/format.hpp"
#include "lang/notation/notation_parse.hpp"
#include "lang/parser/parse_source.hpp"
#include "python/authoring/arguments.hpp"
#include "python/authoring/ast_declarations.hpp"
#include "python/authoring/ast_expression.hpp"
#include "python/authoring/conversions.hpp"
#include "python/authoring/module_assembly.hpp"
#include "python/authoring/properties.hpp"
#include "python/authoring/value_types.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/error.hpp"
#include "package/model_source_path.hpp"

namespace zentar::python {

namespace {

// One list alone past the five lists' limit is refused as soon as it is read.
constexpr ItemBound kModuleInputs{compiler::kMaxModuleInputs, "module exceeds 256 definitions"};

const lang::AstModuleState& module_of(PyObject* self) {
  return unbox<lang::AstModuleState>(self);
}

// The module-text limit is shown by its message alone, any other refusal
// with its code.
PyError module_input_error(const core::Diagnostic& diagnostic) {
  if (compiler::is_module_text_limit(diagnostic)) return module_error(diagnostic.message);
  return module_error_from_display(diagnostic);
}

// ---- methods ------------------------------------------------------------------

PyObject* module_source(PyObject* self, PyObject*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    auto text = compiler::canonical_module_text(*module_of(self).document);
    if (!text) return std::unexpected(module_input_error(text.error()));
    return make_str(*text);
  });
}

PyObject* module_check(PyObject* self, PyObject*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    if (auto ok = check_module_byte_limit(*module_of(self).document); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    return Ref::borrow(Py_None);
  });
}

PyObject* module_imports(PyObject* self, PyObject*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    const auto& imports = module_of(self).document->imports;
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(imports.size())));
    if (!list) return py_fetch();
    for (std::size_t i = 0; i < imports.size(); ++i) {
      Ref pair = Ref::steal(Py_BuildValue(
          "(s#s#)", imports[i].alias.data(), static_cast<Py_ssize_t>(imports[i].alias.size()),
          imports[i].path.text.data(), static_cast<Py_ssize_t>(imports[i].path.text.size())));
      if (!pair) return py_fetch();
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), pair.release());
    }
    return list;
  });
}

PyObject* module_same_graph(PyObject* self, PyObject* other) noexcept {
  return enter_object([self, other]() -> PyResult<Ref> {
    auto type = ast_module_class().type();
    if (!type) return std::unexpected(std::move(type.error()));
    if (Py_TYPE(other) != *type) {
      return std::unexpected(with_parameter_note(
          PyError(PyExc_TypeError,
                  std::string("`other` must be an _AstModule, not ") + Py_TYPE(other)->tp_name),
          "other"));
    }
    return Ref::borrow(same_module_graph(module_of(self), module_of(other)) ? Py_True : Py_False);
  });
}

constexpr std::string_view kParsePositional[] = {"filename", "source"};
const Signature kParseSignature = {
    .owner = "_AstModule",
    .name = "parse",
    .positional = kParsePositional,
    .required_positional = 2,
};

// The debug listing of every diagnostic: "[" records joined by ", " "]".
std::string diagnostic_listing(const std::vector<core::Diagnostic>& diagnostics) {
  core::DebugOut out;
  out.raw("[");
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    if (i > 0) out.raw(", ");
    debug_write(out, diagnostics[i]);
  }
  out.raw("]");
  return std::move(out.text);
}

PyObject* module_parse(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kwnames) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    PyObject* slots[2];
    Matched matched{slots, {}};
    if (auto ok = match_fastcall(kParseSignature, args, nargs, kwnames, matched); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    auto filename = text_argument(slots[0], "filename");
    if (!filename) return std::unexpected(std::move(filename.error()));
    auto source = text_argument(slots[1], "source");
    if (!source) return std::unexpected(std::move(source.error()));
    if (auto fits = compiler::check_module_source_bytes(source->size()); !fits) {
      return std::unexpected(module_error_from_display(fits.error()));
    }
    auto parsed = lang::parse_module_state(*filename, *source);
    if (!parsed) return std::unexpected(module_error(diagnostic_listing(parsed.error())));
    return wrap_ast_module(std::move(*parsed));
  });
}

// ---- construction --------------------------------------------------------------

template <class T>
PyResult<T> checked(lang::AstResult<T> result) {
  if (!result) return std::unexpected(module_error(std::move(result.error().message)));
  return std::move(*result);
}

PyResult<void> checked(const lang::AstCheck& check) {
  if (!check) return std::unexpected(module_error(check.error().message));
  return {};
}

struct FormalInput {
  std::string name;
  const lang::AstType* type;
  std::uint32_t ordinal;
};
struct OperatorInput {
  std::string name;
  std::vector<FormalInput> formals;
  const lang::AstType* result;
  const AuthoredExpression* body;
  std::uint32_t ordinal;
};
struct ConnectorInput {
  std::string name;
  std::string across;
  const lang::AstType* across_type;
  std::string through;
  const lang::AstType* through_type;
  std::uint32_t ordinal;
};
struct DimensionInput {
  std::string name;
  const lang::AstType* type;
  std::uint32_t ordinal;
};

PyResult<std::string> owned_text(PyObject* value, std::string_view parameter) {
  ZT_TRY_PY(text, text_argument(value, parameter));
  return std::string(text);
}

PyResult<std::vector<OperatorInput>> operator_inputs(PyObject* value) {
  constexpr std::string_view p = "operators";
  ZT_TRY_PY(items, sequence_items(value, p, kModuleInputs));
  std::vector<OperatorInput> out;
  for (const Ref& item : items) {
    ZT_TRY_PY(tuple, tuple_item(item.get(), 5, p));
    OperatorInput input;
    ZT_TRY_PY(name, owned_text(PyTuple_GET_ITEM(tuple, 0), p));
    input.name = std::move(name);
    ZT_TRY_PY(formals, sequence_items(PyTuple_GET_ITEM(tuple, 1), p,
                                      {compiler::kMaxOperatorFormals, "operator formal count exceeds 256"}));
    for (const Ref& formal : formals) {
      ZT_TRY_PY(triple, tuple_item(formal.get(), 3, p));
      ZT_TRY_PY(formal_name, owned_text(PyTuple_GET_ITEM(triple, 0), p));
      ZT_TRY_PY(type, type_argument(PyTuple_GET_ITEM(triple, 1), p));
      ZT_TRY_PY(ordinal, ordinal_argument(PyTuple_GET_ITEM(triple, 2), p));
      input.formals.push_back({std::move(formal_name), type, ordinal});
    }
    ZT_TRY_PY(result, type_argument(PyTuple_GET_ITEM(tuple, 2), p));
    ZT_TRY_PY(body, expression_argument(PyTuple_GET_ITEM(tuple, 3), p));
    ZT_TRY_PY(ordinal, ordinal_argument(PyTuple_GET_ITEM(tuple, 4), p));
    input.result = result;
    input.body = body;
    input.ordinal = ordinal;
    out.push_back(std::move(input));
  }
  return out;
}

PyResult<std::vector<ConnectorInput>> connector_inputs(PyObject* value) {
  constexpr std::string_view p = "connector_inputs";
  ZT_TRY_PY(items, sequence_items(value, p, kModuleInputs));
  std::vector<ConnectorInput> out;
  for (const Ref& item : items) {
    ZT_TRY_PY(tuple, tuple_item(item.get(), 6, p));
    ZT_TRY_PY(name, owned_text(PyTuple_GET_ITEM(tuple, 0), p));
    ZT_TRY_PY(across, owned_text(PyTuple_GET_ITEM(tuple, 1), p));
    ZT_TRY_PY(across_type, type_argument(PyTuple_GET_ITEM(tuple, 2), p));
    ZT_TRY_PY(through, owned_text(PyTuple_GET_ITEM(tuple, 3), p));
    ZT_TRY_PY(through_type, type_argument(PyTuple_GET_ITEM(tuple, 4), p));
    ZT_TRY_PY(ordinal, ordinal_argument(PyTuple_GET_ITEM(tuple, 5), p));
    out.push_back({std::move(name), std::move(across), across_type, std::move(through),
                   through_type, ordinal});
  }
  return out;
}

struct FieldConnectorInput {
  std::string name;
  std::string across;
  const core::ValueType* across_type;
  std::string through;
  const core::ValueType* through_type;
  bool generic;
  std::uint32_t ordinal;
};

PyResult<std::vector<FieldConnectorInput>> field_connector_inputs(PyObject* value) {
  constexpr std::string_view p = "field_connector_inputs";
  ZT_TRY_PY(items, sequence_items(value, p, kModuleInputs));
  std::vector<FieldConnectorInput> out;
  for (const Ref& item : items) {
    ZT_TRY_PY(tuple, tuple_item(item.get(), 7, p));
    ZT_TRY_PY(name, owned_text(PyTuple_GET_ITEM(tuple, 0), p));
    ZT_TRY_PY(across, owned_text(PyTuple_GET_ITEM(tuple, 1), p));
    ZT_TRY_PY(across_type, value_type_argument(PyTuple_GET_ITEM(tuple, 2), p));
    ZT_TRY_PY(through, owned_text(PyTuple_GET_ITEM(tuple, 3), p));
    ZT_TRY_PY(through_type, value_type_argument(PyTuple_GET_ITEM(tuple, 4), p));
    ZT_TRY_PY(generic, truth_argument(PyTuple_GET_ITEM(tuple, 5), p));
    ZT_TRY_PY(ordinal, ordinal_argument(PyTuple_GET_ITEM(tuple, 6), p));
    out.push_back({std::move(name), std::move(across), across_type, std::move(through),
                   through_type, generic, ordinal});
  }
  return out;
}

PyResult<std::vector<DimensionInput>> dimension_inputs(PyObject* value) {
  constexpr std::string_view p = "dimension_inputs";
  std::vector<DimensionInput> out;
  if (value == nullptr) return out;
  ZT_TRY_PY(items, sequence_items(value, p, kModuleInputs));
  for (const Ref& item : items) {
    ZT_TRY_PY(tuple, tuple_item(item.get(), 3, p));
    ZT_TRY_PY(name, owned_text(PyTuple_GET_ITEM(tuple, 0), p));
    ZT_TRY_PY(type, type_argument(PyTuple_GET_ITEM(tuple, 1), p));
    ZT_TRY_PY(ordinal, ordinal_argument(PyTuple_GET_ITEM(tuple, 2), p));
    out.push_back({std::move(name), type, ordinal});
  }
  return out;
}

PyResult<lang::AstOperatorFormal> checked_formal(const FormalInput& formal) {
  ZT_TRY_PY_VOID(checked(lang::check_ast_type_rebuild(*formal.type)));
  ZT_TRY_PY(name, checked(lang::checked_identifier(formal.name, "pure operator formal")));
  const lang::TextRange range = lang::ordinal_range(formal.ordinal);
  ZT_TRY_PY(ok_range, checked(lang::check_text_range(range.start, range.end)));
  return lang::AstOperatorFormal{
      {}, std::move(name), lang::operator_type::Type{*formal.type}, ok_range};
}

PyResult<lang::AstPureOperator> pure_operator(const OperatorInput& input) {
  if (auto counted = compiler::check_operator_formal_count(input.formals.size()); !counted) {
    return std::unexpected(module_error(counted.error().message));
  }
  std::vector<lang::AstOperatorFormal> formals;
  for (const FormalInput& formal : input.formals) {
    ZT_TRY_PY(checked_one, checked_formal(formal));
    formals.push_back(std::move(checked_one));
  }
  if (formals.empty()) {
    return std::unexpected(module_error("a pure operator requires at least one formal"));
  }
  std::set<std::string, std::less<>> names;
  for (const FormalInput& formal : input.formals) {
    ZT_TRY_PY_VOID(checked_formal(formal));
    if (!names.insert(formal.name).second) {
      return std::unexpected(module_error("duplicate pure operator formal `" + formal.name + "`"));
    }
  }
  ZT_TRY_PY_VOID(checked(lang::check_ast_type_rebuild(*input.result)));
  ZT_TRY_PY_VOID(checked(lang::validate_ast_expression(input.body->expression, 1)));
  ZT_TRY_PY(name, checked(lang::checked_identifier(input.name, "pure operator")));
  const lang::TextRange range = lang::ordinal_range(input.ordinal);
  ZT_TRY_PY(ok_range, checked(lang::check_text_range(range.start, range.end)));
  lang::AstPureOperator declaration;
  declaration.name = std::move(name);
  declaration.formals = std::move(formals);
  declaration.result = lang::operator_type::Type{*input.result};
  declaration.body = input.body->expression;
  declaration.range = ok_range;
  return declaration;
}

PyResult<lang::AstConnector> connector_declaration(const ConnectorInput& input) {
  lang::AstConnectorQuantities quantities = lang::connector_quantities::ScalarPhysical{
      *input.across_type, *input.through_type, input.across, input.through};
  ZT_TRY_PY_VOID(checked(lang::validate_connector_quantities(quantities)));
  ZT_TRY_PY(name, checked(lang::checked_identifier(input.name, "Connector")));
  const lang::TextRange range = lang::ordinal_range(input.ordinal);
  ZT_TRY_PY(ok_range, checked(lang::check_text_range(range.start, range.end)));
  return lang::AstConnector{{}, std::move(name), std::move(quantities), ok_range, true};
}

constexpr std::string_view kModulePositional[] = {"definitions", "operators", "connector_inputs",
                                                  "field_connector_inputs", "dimension_inputs"};
const Signature kModuleSignature = {
    .owner = "_AstModule",
    .name = "__new__",
    .positional = kModulePositional,
    .required_positional = 4,
};

PyObject* module_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 5> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_call(kModuleSignature, args, kwargs, matched));
    ZT_TRY_PY(definition_items, sequence_items(s[0], "definitions", kModuleInputs));
    std::vector<const AuthoredDefinition*> definitions;
    for (const Ref& item : definition_items) {
      const AuthoredDefinition* definition = authored_definition_of(item.get());
      if (definition == nullptr) {
        return std::unexpected(with_parameter_note(
            PyError(PyExc_TypeError, std::string("'") + Py_TYPE(item.get())->tp_name +
                                         "' object is not an instance of '_AstDefinition'"),
            "definitions"));
      }
      definitions.push_back(definition);
    }
    ZT_TRY_PY(operators, operator_inputs(s[1]));
    ZT_TRY_PY(connectors, connector_inputs(s[2]));
    ZT_TRY_PY(field_connectors, field_connector_inputs(s[3]));
    ZT_TRY_PY(dimensions, dimension_inputs(s[4]));
    if (auto counted = compiler::check_module_input_count(
            {definitions.size(), operators.size(), connectors.size(), field_connectors.size(),
             dimensions.size()});
        !counted) {
      return std::unexpected(module_error(counted.error().message));
    }
    std::vector<lang::AstComponentDefinition> components;
    std::vector<lang::AstModelDefinition> models;
    for (const AuthoredDefinition* definition : definitions) {
      if (const auto* model = std::get_if<lang::AstModelDefinition>(&definition->definition)) {
        models.push_back(*model);
      } else {
        components.push_back(std::get<lang::AstComponentDefinition>(definition->definition));
      }
    }
    std::vector<lang::AstPureOperator> pure_operators;
    for (const OperatorInput& input : operators) {
      ZT_TRY_PY(declaration, pure_operator(input));
      pure_operators.push_back(std::move(declaration));
    }
    std::vector<lang::AstConnector> connector_declarations;
    for (const ConnectorInput& input : connectors) {
      ZT_TRY_PY(declaration, connector_declaration(input));
      connector_declarations.push_back(std::move(declaration));
    }
    for (FieldConnectorInput& input : field_connectors) {
      ZT_TRY_PY(declaration,
                field_connector_from_input(std::move(input.name), std::move(input.across),
                                           *input.across_type, std::move(input.through),
                                           *input.through_type, input.generic, input.ordinal));
      connector_declarations.push_back(std::move(declaration));
    }
    std::vector<lang::AstLet> aliases;
    for (DimensionInput& input : dimensions) {
      ZT_TRY_PY(alias,
                dimension_alias_from_input(std::move(input.name), *input.type, input.ordinal));
      aliases.push_back(std::move(alias));
    }
    ZT_TRY_PY(document, checked(lang::new_document(
                            {}, std::move(aliases), std::move(connector_declarations),
                            std::move(components), std::move(pure_operators), std::move(models))));
    return wrap_ast_module(lang::new_module_state(std::move(document)));
  });
}

// ---- builders ------------------------------------------------------------------

constexpr std::string_view kModuleOwner = "_AstModule";

PyResult<Ref> wrap_document(PyResult<lang::AstDocument> document) {
  if (!document) return std::unexpected(std::move(document.error()));
  return wrap_ast_module(lang::new_module_state(std::move(*document)));
}

template <std::size_t N, class Body>
PyObject* builder(PyObject* self, const Method<N>& method, PyObject* const* args, Py_ssize_t nargs,
                  PyObject* kwnames, Body&& build) noexcept {
  return call_method(
      method, args, nargs, kwnames,
      [&](std::array<PyObject*, N>& slots) { return build(module_of(self), slots); },
      [](PyResult<Ref> made) { return made; });
}

const Method<3> kWithImport{kModuleOwner, "with_import", {"name", "alias", "ordinal"}};
PyObject* with_import(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kw) noexcept {
  return builder(
      self, kWithImport, args, nargs, kw,
      [self](const lang::AstModuleState& module, auto& s) -> PyResult<Ref> {
        ZT_TRY_PY(name, text_argument(s[0], "name"));
        ZT_TRY_PY(alias, text_argument(s[1], "alias"));
        ZT_TRY_PY(ordinal, ordinal_argument(s[2], "ordinal"));
        ZT_TRY_PY(document, copy_module_for_edit(module));
        for (const lang::AstImport& existing : document.imports) {
          if (existing.alias != alias) continue;
          ZT_TRY_PY(path, name_path_for_authoring(name));
          if (path == existing.path) return wrap_ast_module(module_of(self));
          return std::unexpected(module_error("import alias already names another module"));
        }
        ZT_TRY_PY(path, name_path_for_authoring(name));
        return wrap_document(
            checked(lang::add_import(std::move(document), std::move(path), std::string(alias),
                                     lang::ordinal_range(ordinal))));
      });
}

// Appends a finite space after its nominal definition check.
PyResult<Ref> with_space_declaration(const lang::AstModuleState& module, lang::AstLet space) {
  ZT_TRY_PY(document, copy_module_for_edit(module));
  return wrap_document(checked(lang::add_space(std::move(document), std::move(space))));
}

const Method<3> kWithSpace{kModuleOwner, "with_space", {"name", "labels", "ordinal"}};
PyObject* with_space(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kw) noexcept {
  return builder(self, kWithSpace, args, nargs, kw,
                 [](const lang::AstModuleState& module, auto& s) -> PyResult<Ref> {
                   ZT_TRY_PY(name, text_argument(s[0], "name"));
                   ZT_TRY_PY(labels, text_list_argument(s[1], "labels", kAnyItems));
                   ZT_TRY_PY(ordinal, ordinal_argument(s[2], "ordinal"));
                   ZT_TRY_PY(space,
                             checked(lang::new_finite_space(std::string(name), std::move(labels),
                                                            lang::ordinal_range(ordinal), true)));
                   return with_space_declaration(module, std::move(space));
                 });
}

const Method<3> kWithProductSpace{
    kModuleOwner, "with_product_space", {"name", "factors", "ordinal"}};
PyObject* with_product_space(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kw) noexcept {
  return builder(
      self, kWithProductSpace, args, nargs, kw,
      [](const lang::AstModuleState& module, auto& s) -> PyResult<Ref> {
        ZT_TRY_PY(name, text_argument(s[0], "name"));
        ZT_TRY_PY(factors, text_list_argument(s[1], "factors", kAnyItems));
        if (factors.size() != 2) {
          return std::unexpected(with_parameter_note(
              PyError(PyExc_ValueError, "expected a sequence of length 2, but got one of length " +
                                            std::to_string(factors.size())),
              "factors"));
        }
        ZT_TRY_PY(ordinal, ordinal_argument(s[2], "ordinal"));
        const lang::TextRange range = lang::ordinal_range(ordinal);
        std::vector<lang::NamePath> paths;
        for (const std::string& factor : factors) {
          ZT_TRY_PY(path, name_path_for_authoring(factor));
          paths.push_back(lang::name_path_from_segments(
              [&] {
                std::vector<std::string> segments;
                for (std::size_t i = 0; i < path.segment_count(); ++i) {
                  segments.emplace_back(path.segment(i));
                }
                return segments;
              }(),
              range));
        }
        ZT_TRY_PY(space, checked(lang::new_finite_product(std::string(name), std::move(paths[0]),
                                                          std::move(paths[1]), range, true)));
        return with_space_declaration(module, std::move(space));
      });
}

const Method<3> kWithRecord{kModuleOwner, "with_record", {"name", "members", "ordinal"}};
PyObject* with_record(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kw) noexcept {
  return builder(
      self, kWithRecord, args, nargs, kw,
      [](const lang::AstModuleState& module, auto& s) -> PyResult<Ref> {
        ZT_TRY_PY(name, text_argument(s[0], "name"));
        ZT_TRY_PY(items, sequence_items(s[1], "members",
                                          {lang::kMaxRecordMembers,
                                           "record requires between 1 and 65536 members"}));
        struct MemberInput {
          std::string name;
          const lang::AstType* type;
          std::uint32_t ordinal;
        };
        std::vector<MemberInput> inputs;
        for (const Ref& item : items) {
          ZT_TRY_PY(triple, tuple_item(item.get(), 3, "members"));
          ZT_TRY_PY(member_name, owned_text(PyTuple_GET_ITEM(triple, 0), "members"));
          ZT_TRY_PY(type, type_argument(PyTuple_GET_ITEM(triple, 1), "members"));
          ZT_TRY_PY(member_ordinal, ordinal_argument(PyTuple_GET_ITEM(triple, 2), "members"));
          inputs.push_back({std::move(member_name), type, member_ordinal});
        }
        ZT_TRY_PY(ordinal, ordinal_argument(s[2], "ordinal"));
        ZT_TRY_PY(document, copy_module_for_edit(module));
        std::vector<lang::AstRecordMember> members;
        for (MemberInput& input : inputs) {
          ZT_TRY_PY(member, checked(lang::new_record_member(std::move(input.name), *input.type,
                                                            lang::ordinal_range(input.ordinal))));
          members.push_back(std::move(member));
        }
        ZT_TRY_PY(record, checked(lang::new_record(std::string(name), std::move(members),
                                                   lang::ordinal_range(ordinal), true)));
        return wrap_document(lang::add_record(std::move(document), std::move(record)));
      });
}

const Method<3> kWithEnum{kModuleOwner, "with_enum", {"name", "members", "ordinal"}};
PyObject* with_enum(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kw) noexcept {
  return builder(
      self, kWithEnum, args, nargs, kw,
      [](const lang::AstModuleState& module, auto& s) -> PyResult<Ref> {
        ZT_TRY_PY(name, text_argument(s[0], "name"));
        ZT_TRY_PY(members,
                  text_list_argument(s[1], "members",
                                     {lang::kMaxEnumTags, "enum requires between 1 and 65536 tags"}));
        ZT_TRY_PY(ordinal, ordinal_argument(s[2], "ordinal"));
        std::vector<lang::NamePath> tags;
        for (const std::string& member : members) {
          ZT_TRY_PY(tag, name_path_for_authoring(member));
          tags.push_back(std::move(tag));
        }
        ZT_TRY_PY(declaration, checked(lang::new_enum(std::string(name), std::move(tags),
                                                      lang::ordinal_range(ordinal), true)));
        ZT_TRY_PY(document, copy_module_for_edit(module));
        return wrap_document(lang::add_enum(std::move(document), std::move(declaration)));
      });
}

const Method<3> kWithMaterial{kModuleOwner, "with_material", {"name", "properties", "ordinal"}};
PyObject* with_material(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kw) noexcept {
  return builder(
      self, kWithMaterial, args, nargs, kw,
      [](const lang::AstModuleState& module, auto& s) -> PyResult<Ref> {
        ZT_TRY_PY(name, text_argument(s[0], "name"));
        ZT_TRY_PY(items, sequence_items(s[1], "properties", kAnyItems));
        struct PropertyInput {
          std::string label;
          std::string reference;
          std::uint32_t ordinal;
        };
        std::vector<PropertyInput> inputs;
        for (const Ref& item : items) {
          ZT_TRY_PY(triple, tuple_item(item.get(), 3, "properties"));
          ZT_TRY_PY(label, owned_text(PyTuple_GET_ITEM(triple, 0), "properties"));
          ZT_TRY_PY(reference, owned_text(PyTuple_GET_ITEM(triple, 1), "properties"));
          ZT_TRY_PY(item_ordinal, ordinal_argument(PyTuple_GET_ITEM(triple, 2), "properties"));
          inputs.push_back({std::move(label), std::move(reference), item_ordinal});
        }
        ZT_TRY_PY(ordinal, ordinal_argument(s[2], "ordinal"));
        // Every reference parses before the module is looked at.
        std::vector<lang::MaterialBindingInput> bindings;
        bindings.reserve(inputs.size());
        for (PropertyInput& input : inputs) {
          ZT_TRY_PY(path, name_path_for_authoring(input.reference));
          bindings.push_back(
              {std::move(input.label), std::move(path), lang::ordinal_range(input.ordinal)});
        }
        ZT_TRY_PY(document, copy_module_for_edit(module));
        return wrap_document(
            checked(lang::add_material(std::move(document), std::string(name), std::move(bindings),
                                       lang::ordinal_range(ordinal))));
      });
}

// None, or a copy of the notation of a `Notation`.
PyResult<std::optional<lang::Notation>> optional_notation_argument(PyObject* value) {
  if (value == Py_None) return std::optional<lang::Notation>();
  const lang::Notation* notation = notation_of(value);
  if (notation == nullptr) {
    return std::unexpected(with_parameter_note(
        PyError(PyExc_TypeError, std::string("`notation` must be a Notation or None, not ") +
                                     Py_TYPE(value)->tp_name),
        "notation"));
  }
  return std::optional<lang::Notation>(*notation);
}

const Method<3> kMetadata{kModuleOwner, "metadata", {"ordinal", "doc", "notation"}};
PyObject* metadata(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return builder(
      self, kMetadata, args, nargs, kw,
      [](const lang::AstModuleState& module, auto& s) -> PyResult<Ref> {
        ZT_TRY_PY(ordinal, ordinal_argument(s[0], "ordinal"));
        ZT_TRY_PY(doc, optional_text_argument(s[1], "doc"));
        ZT_TRY_PY(notation, optional_notation_argument(s[2]));
        ZT_TRY_PY(document, copy_module_for_edit(module));
        const lang::TextRange range = lang::ordinal_range(ordinal);
        return wrap_document(checked(lang::set_declaration_metadata(
            std::move(document), range.start, range.end, std::move(doc), std::move(notation))));
      });
}

const Method<1> kRecordType{kModuleOwner, "record_type", {"name"}};
PyObject* record_type(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return call_method(
      kRecordType, args, nargs, kw,
      [](std::array<PyObject*, 1>& s) -> PyResult<Ref> {
        ZT_TRY_PY(name, text_argument(s[0], "name"));
        ZT_TRY_PY(path, name_path_for_authoring(name));
        ZT_TRY_PY(type, checked(lang::new_checked_ast_type(lang::type_kind::Named{std::move(path)},
                                                           lang::TextRange{0, 1})));
        return wrap_ast_type(std::move(type));
      },
      [](PyResult<Ref> made) { return made; });
}

// ---- namespace -------------------------------------------------------------------

constexpr std::string_view kNamespacePositional[] = {"package", "name"};
const Signature kNamespaceSignature = {
    .owner = "_AstModule",
    .name = "namespace",
    .positional = kNamespacePositional,
    .required_positional = 2,
};

PyObject* module_namespace(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    auto slots = match_arguments<2>(kNamespaceSignature, args, nargs, kwnames);
    if (!slots) return std::unexpected(std::move(slots.error()));
    ZT_TRY_PY(package, text_argument((*slots)[0], "package"));
    ZT_TRY_PY(name, text_argument((*slots)[1], "name"));
    if (auto checked = package::check_module_namespace(package, name); !checked) {
      return std::unexpected(module_error(checked.error().message));
    }
    return make_str(package);
  });
}

#include <python_catalogue/classes/_AstModule.inc>

const PyType_Slot module_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<lang::AstModuleState>)},
    {Py_tp_methods, module_methods},
    {Py_tp_new, reinterpret_cast<void*>(module_new)},
    {0, nullptr},
};

}  // namespace

// ---- shared authoring checks ----------------------------------------------------

PyError module_error_from_display(const core::Diagnostic& diagnostic) {
  return module_error(core::display_diagnostic(diagnostic));
}

PyResult<lang::NamePath> name_path_for_authoring(std::string_view text) {
  auto path = lang::parse_name_path(text);
  if (!path) return std::unexpected(module_error(std::move(path.error().message)));
  return std::move(*path);
}

PyResult<void> check_module_byte_limit(const lang::AstDocument& document) {
  if (auto ok = compiler::check_module_text_bytes(document); !ok) {
    return std::unexpected(module_error(std::move(ok.error().message)));
  }
  return {};
}

PyResult<lang::AstDocument> copy_module_for_edit(const lang::AstModuleState& module) {
  if (module.source_map != nullptr && !module.source_map->empty()) {
    return std::unexpected(module_error("a closed native Module is immutable"));
  }
  return *module.document;
}

PyResult<const lang::AstComponentDefinition*> find_public_component(
    const lang::AstDocument& document, std::string_view name) {
  const lang::AstComponentDefinition* found = nullptr;
  std::size_t count = 0;
  for (const lang::AstComponentDefinition& component : document.components) {
    if (component.name != name) continue;
    ++count;
    found = &component;
  }
  if (count != 1 || !found->is_public) {
    return std::unexpected(module_error("import requires one public Component"));
  }
  return found;
}

bool same_module_graph(const lang::AstModuleState& a, const lang::AstModuleState& b) {
  // A shared part is equal at once; an absent table equals an empty one.
  auto same = [](const auto& x, const auto& y) {
    if (x == y) return true;
    if (x == nullptr || y == nullptr) {
      const auto* present = x != nullptr ? x.get() : y.get();
      return present->empty();
    }
    return *x == *y;
  };
  if (!(a.document == b.document || *a.document == *b.document)) return false;
  if (!same(a.source_map, b.source_map)) return false;
  const bool names_equal =
      a.names == b.names || ((a.names == nullptr ? lang::NameRegistry{} : *a.names) ==
                             (b.names == nullptr ? lang::NameRegistry{} : *b.names));
  if (!names_equal) return false;
  if (a.source.has_value() != b.source.has_value()) return false;
  if (!a.source) return true;
  return a.source->length == b.source->length && *a.source->file_name == *b.source->file_name;
}

const lang::AstModuleState* ast_module_of(PyObject* object) {
  auto type = ast_module_class().type();
  if (!type) {
    PyErr_Clear();
    return nullptr;
  }
  if (Py_TYPE(object) != *type) return nullptr;
  return &module_of(object);
}

PyClass& ast_module_class() {
  static PyClass cls(module_description, sizeof(Boxed<lang::AstModuleState>), module_slots);
  return cls;
}

PyResult<Ref> wrap_ast_module(lang::AstModuleState module) {
  return box(ast_module_class(), std::move(module));
}

}  // namespace zentar::python
