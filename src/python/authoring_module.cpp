#include "python/authoring_module.hpp"

#include <memory>
#include <utility>

#include "lang/ast/component_items.hpp"
#include "lang/ast/core_debug.hpp"
#include "lang/ast/metadata.hpp"
#include "lang/formatter/format.hpp"
#include "lang/notation/notation_parse.hpp"
#include "lang/parser/parse_source.hpp"
#include "python/authoring_arguments.hpp"
#include "python/entry.hpp"
#include "python/error.hpp"

namespace zentar::python {

namespace {

constexpr std::string_view kModuleTooLarge = "Module exceeds the 8388608-byte limit";

const lang::AstModuleState& module_of(PyObject* self) {
  return unbox<lang::AstModuleState>(self);
}

// Adds `bytes` to the running total; false once the total passes the limit
// (an overflowing step counts as passing it).
bool add_within_limit(std::uint64_t& total, std::uint64_t bytes) {
  if (bytes > kMaxModuleTextBytes - total) return false;
  total += bytes;
  return true;
}

// ---- methods ------------------------------------------------------------------

PyObject* module_source(PyObject* self, PyObject*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    const lang::AstDocument& document = *module_of(self).document;
    if (auto ok = check_module_byte_limit(document); !ok)
      return std::unexpected(std::move(ok.error()));
    auto text = lang::format_document(document);
    if (!text) return std::unexpected(module_error_from_display(text.error()));
    if (text->size() > kMaxModuleTextBytes) {
      return std::unexpected(module_error(std::string(kModuleTooLarge)));
    }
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
  lang::DebugOut out;
  out.raw("[");
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    if (i > 0) out.raw(", ");
    lang::debug_write(out, diagnostics[i]);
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
    if (source->size() > kMaxModuleSourceBytes) {
      return std::unexpected(module_error_from_display(core::Diagnostic(
          core::Severity::Error, "ZT0604",
          "source requires " + std::to_string(source->size()) + " bytes, exceeding the " +
              std::to_string(kMaxModuleSourceBytes) + " byte hierarchy limit")));
    }
    auto parsed = lang::parse_module_state(*filename, *source);
    if (!parsed) return std::unexpected(module_error(diagnostic_listing(parsed.error())));
    return wrap_ast_module(std::move(*parsed));
  });
}

PyMethodDef module_methods[] = {
    {"source", module_source, METH_NOARGS, "source($self)\n--\n\n"},
    {"check", module_check, METH_NOARGS, "check($self)\n--\n\n"},
    {"imports", module_imports, METH_NOARGS, "imports($self)\n--\n\n"},
    {"same_graph", module_same_graph, METH_O, "same_graph($self, other)\n--\n\n"},
    {"parse", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(module_parse)),
     METH_FASTCALL | METH_KEYWORDS | METH_STATIC, "parse(filename, source)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

const PyType_Slot module_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<lang::AstModuleState>)},
    {Py_tp_methods, module_methods},
    {0, nullptr},
};

const ClassSpec module_spec = {
    .name = "_AstModule",
    .doc = "One immutable syntax-tree module of the modelling language.",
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
  std::uint64_t total = 0;
  for (const lang::DeclarationDocumentation& entry :
       lang::collect_declaration_documentation(document)) {
    if (!add_within_limit(total, entry.documentation->text.size())) {
      return std::unexpected(module_error(std::string(kModuleTooLarge)));
    }
  }
  for (const lang::DeclarationNotation& entry : lang::collect_declaration_notations(document)) {
    if (!add_within_limit(total, lang::format_notation_island(*entry.notation).size())) {
      return std::unexpected(module_error(std::string(kModuleTooLarge)));
    }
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

PyClass& ast_module_class() {
  static PyClass cls(module_spec, sizeof(Boxed<lang::AstModuleState>), module_slots);
  return cls;
}

PyResult<Ref> wrap_ast_module(lang::AstModuleState module) {
  return box(ast_module_class(), std::move(module));
}

}  // namespace zentar::python
