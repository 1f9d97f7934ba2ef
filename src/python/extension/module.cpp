// The `_zentar` extension module: multi-phase initialization with one exec
// step. Nothing runs at import beyond filling the module object: no thread,
// registry or fault reporter is created, and NumPy is not imported.

#include <string>
#include <string_view>

#include "python/extension/bindings.hpp"
#include "python/kit/catalogue.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/error.hpp"
#include "python/kit/py.hpp"
#include "python/kit/registration.hpp"
#include "package/package_names.hpp"

namespace zentar::python {

namespace {

// The one release identity of the program.
constexpr std::string_view kReleaseIdentity = package::kEngineVersion;

// A release identity maps to a Python version text when it has exactly three
// dot-separated components of ASCII digits without leading zeros.
bool release_identity_is_admitted(std::string_view text) {
  int components = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || (part.size() > 1 && part.front() == '0')) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
    ++components;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return components == 3;
}

// Sets `category` and `diagnostics` on an exception class and adds it.
PyResult<void> add_exception_class(PyObject* module, std::string_view name, PyObject* cls,
                                   std::string_view category) {
  auto text = make_str(category);
  if (!text) return std::unexpected(std::move(text.error()));
  if (PyObject_SetAttrString(cls, "category", text->get()) < 0) return py_fetch();
  Ref empty = Ref::steal(PyTuple_New(0));
  if (!empty) return py_fetch();
  if (PyObject_SetAttrString(cls, "diagnostics", empty.get()) < 0) return py_fetch();
  return add_name(module, name, cls);
}

PyResult<void> exec_steps(PyObject* module) {
  if (!PyModule_Check(module)) {
    return py_fail(PyExc_TypeError, "module_exec requires a module object");
  }
  if (!release_identity_is_admitted(kReleaseIdentity)) {
    return py_fail(PyExc_RuntimeError, "release identity " + std::string(kReleaseIdentity) +
                                           " has no admitted Python mapping");
  }
  auto version = make_str(kReleaseIdentity);
  if (!version) return std::unexpected(std::move(version.error()));
  if (auto ok = add_name(module, "__version__", version->get()); !ok) return ok;

  auto base = zentar_error_class();
  if (!base) return std::unexpected(std::move(base.error()));
  if (auto ok = add_exception_class(module, "ZentarError", *base, "unknown"); !ok) return ok;
  PyObject* categories[kErrorCategoryCount];
  for (std::size_t i = 0; i < kErrorCategoryCount; ++i) {
    auto cls = category_class(static_cast<ErrorCategory>(i));
    if (!cls) return std::unexpected(std::move(cls.error()));
    categories[i] = *cls;
  }
  for (std::size_t i = 0; i < kErrorCategoryCount; ++i) {
    const auto category = static_cast<ErrorCategory>(i);
    if (auto ok = add_exception_class(module, category_class_name(category), categories[i],
                                      category_text(category));
        !ok) {
      return ok;
    }
  }

  for (const RegisteredName& entry : registration_order()) {
    switch (entry.kind) {
      case NameKind::Class:
        if (PyClass* cls = find_class(entry.name)) {
          if (auto ok = add_class(module, *cls); !ok) return ok;
        }
        break;
      case NameKind::Function:
        if (PyMethodDef* def = find_function(entry.name)) {
          if (auto ok = add_function(module, def); !ok) return ok;
        }
        break;
      case NameKind::Exception: {
        // The one exception class of this kind is `ModuleError`; it carries
        // neither `category` nor `diagnostics`.
        auto cls = module_error_class();
        if (!cls) return std::unexpected(std::move(cls.error()));
        if (auto ok = add_name(module, entry.name, *cls); !ok) return ok;
        break;
      }
    }
  }
  return {};
}

int module_exec(PyObject* module) noexcept {
  return run_entry([module] { return exec_steps(module); }, [] { return 0; }, -1);
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_zentar", "", 0, nullptr, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace

}  // namespace zentar::python

PyMODINIT_FUNC PyInit__zentar() {
  return PyModuleDef_Init(&zentar::python::module_def);
}
