// `_zentar_testkit`: a test-only module built from the same binding kit as
// `_zentar`. It reaches what Python cannot construct or call directly
// (Arrays, storages, the raising operations, the guards, the argument
// matcher). Being a separate extension, it has its own copies of the
// process-wide objects (class objects, exception classes).

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lang/ast/component_items.hpp"
#include "python/authoring/conversions.hpp"
#include "python/kit/access_counter.hpp"
#include "python/kit/array.hpp"
#include "python/kit/catalogue.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/error.hpp"
#include "python/kit/py.hpp"
#include "python/kit/registration.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {
namespace {

PyResult<std::vector<double>> doubles_from(PyObject* list) {
  Ref seq = Ref::steal(PySequence_Fast(list, "expected a sequence"));
  if (!seq) return py_fetch();
  std::vector<double> out;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq.get()); ++i) {
    const double x = PyFloat_AsDouble(PySequence_Fast_GET_ITEM(seq.get(), i));
    if (x == -1.0 && PyErr_Occurred()) return py_fetch();
    out.push_back(x);
  }
  return out;
}

PyResult<Ref> list_of(const std::vector<double>& values) {
  Ref list = Ref::steal(PyList_New(0));
  if (!list) return py_fetch();
  for (double x : values) {
    Ref item = Ref::steal(PyFloat_FromDouble(x));
    if (!item || PyList_Append(list.get(), item.get()) < 0) return py_fetch();
  }
  return list;
}

PyResult<std::vector<PyDiagnostic>> records_from(PyObject* list) {
  Ref seq = Ref::steal(PySequence_Fast(list, "expected a sequence of records"));
  if (!seq) return py_fetch();
  std::vector<PyDiagnostic> out;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq.get()); ++i) {
    const char* code = nullptr;
    const char* severity = nullptr;
    const char* message = nullptr;
    Py_ssize_t message_size = 0;
    if (!PyArg_ParseTuple(PySequence_Fast_GET_ITEM(seq.get(), i), "sss#", &code, &severity,
                          &message, &message_size)) {
      return py_fetch();
    }
    out.push_back(PyDiagnostic{.source = "kernel",
                               .code = code,
                               .severity = severity,
                               .message = std::string(message, message_size)});
  }
  return out;
}

// ---- arrays -----------------------------------------------------------------

PyObject* float64_array(PyObject*, PyObject* values) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    auto doubles = doubles_from(values);
    if (!doubles) return std::unexpected(std::move(doubles.error()));
    return new_float64_array(std::move(*doubles));
  });
}

PyObject* complex128_array(PyObject*, PyObject* values) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    Ref seq = Ref::steal(PySequence_Fast(values, "expected a sequence"));
    if (!seq) return py_fetch();
    std::vector<std::complex<double>> out;
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq.get()); ++i) {
      const Py_complex z = PyComplex_AsCComplex(PySequence_Fast_GET_ITEM(seq.get(), i));
      if (PyErr_Occurred()) return py_fetch();
      out.emplace_back(z.real, z.imag);
    }
    return new_complex128_array(std::move(out));
  });
}

PyObject* float64_values(PyObject*, PyObject* array) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    auto values = array_float64_values(array);
    if (!values) return std::unexpected(std::move(values.error()));
    return list_of(*values);
  });
}

PyObject* admit(PyObject*, PyObject* args) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    PyObject* value = nullptr;
    PyObject* shape_object = nullptr;
    unsigned long long limit = 0;
    const char* name = nullptr;
    if (!PyArg_ParseTuple(args, "OOKs", &value, &shape_object, &limit, &name)) return py_fetch();
    std::optional<std::vector<std::uint64_t>> shape;
    if (shape_object != Py_None) {
      auto extents = doubles_from(shape_object);
      if (!extents) return std::unexpected(std::move(extents.error()));
      shape.emplace(extents->begin(), extents->end());
    }
    auto admitted = admit_float64_input(value, shape, limit, name);
    if (!admitted) return std::unexpected(std::move(admitted.error()));
    auto values = list_of(admitted->values);
    if (!values) return values;
    Ref extents = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(admitted->shape.size())));
    if (!extents) return py_fetch();
    for (std::size_t i = 0; i < admitted->shape.size(); ++i) {
      PyTuple_SET_ITEM(extents.get(), static_cast<Py_ssize_t>(i),
                       PyLong_FromUnsignedLongLong(admitted->shape[i]));
    }
    return Ref::steal(PyTuple_Pack(2, values->get(), extents.get()));
  });
}

PyObject* series(PyObject*, PyObject* args) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    PyObject* time = nullptr;
    PyObject* values = nullptr;
    if (!PyArg_ParseTuple(args, "OO", &time, &values)) return py_fetch();
    return series_items(time, values);
  });
}

// Holds the interpreter lock released for a while inside materialization,
// so that a second thread can arrive during it.
void slow_pause() {
  Py_BEGIN_ALLOW_THREADS std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Py_END_ALLOW_THREADS
}

PyObject* set_slow_materialization(PyObject*, PyObject* flag) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    set_materialization_pause(PyObject_IsTrue(flag) ? slow_pause : nullptr);
    return Ref::borrow(Py_None);
  });
}

// ---- storages -----------------------------------------------------------------

struct TestStorage {
  std::unique_ptr<VectorStorage> vector;
  std::unique_ptr<MatrixStorage> matrix;
  bool u32 = false;
};

PyObject* storage_materialize(PyObject* self, PyObject*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    TestStorage& s = unbox<TestStorage>(self);
    if (s.vector)
      return s.u32 ? materialize_u32_vector(*s.vector) : materialize_f64_vector(*s.vector);
    return s.u32 ? materialize_u32_matrix(*s.matrix) : materialize_f64_matrix(*s.matrix);
  });
}

PyObject* storage_copy(PyObject* self, PyObject*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    TestStorage& s = unbox<TestStorage>(self);
    if (!s.vector) return py_fail(PyExc_TypeError, "copy-out reads vectors only");
    if (!s.u32) {
      auto values = copy_f64_vector_values(*s.vector);
      if (!values) return std::unexpected(std::move(values.error()));
      return list_of(*values);
    }
    auto values = copy_u32_vector_values(*s.vector);
    if (!values) return std::unexpected(std::move(values.error()));
    return list_of(std::vector<double>(values->begin(), values->end()));
  });
}

PyMethodDef storage_methods[] = {
    {"materialize", storage_materialize, METH_NOARGS, nullptr},
    {"copy", storage_copy, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
const PyType_Slot storage_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<TestStorage>)},
    {Py_tp_methods, storage_methods},
    {0, nullptr},
};
const ClassDescription storage_description = {.name = "Storage", .module = "_zentar_testkit"};
PyClass& storage_class() {
  static PyClass cls(storage_description, sizeof(Boxed<TestStorage>), storage_slots);
  return cls;
}

// storage(u32, values, rows or None, columns or None)
PyObject* storage(PyObject*, PyObject* args) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    int u32 = 0;
    PyObject* values = nullptr;
    PyObject* rows = nullptr;
    PyObject* columns = nullptr;
    if (!PyArg_ParseTuple(args, "pOOO", &u32, &values, &rows, &columns)) return py_fetch();
    auto doubles = doubles_from(values);
    if (!doubles) return std::unexpected(std::move(doubles.error()));
    TestStorage s;
    s.u32 = u32 != 0;
    std::vector<std::uint32_t> whole(doubles->begin(), doubles->end());
    if (rows == Py_None) {
      s.vector = s.u32 ? std::make_unique<VectorStorage>(std::move(whole))
                       : std::make_unique<VectorStorage>(std::move(*doubles));
    } else {
      const auto r = PyLong_AsUnsignedLongLong(rows);
      const auto c = PyLong_AsUnsignedLongLong(columns);
      if (PyErr_Occurred()) return py_fetch();
      s.matrix = s.u32 ? std::make_unique<MatrixStorage>(std::move(whole), r, c)
                       : std::make_unique<MatrixStorage>(std::move(*doubles), r, c);
    }
    return box(storage_class(), std::move(s));
  });
}

// ---- errors -----------------------------------------------------------------

PyObject* raise_records(PyObject*, PyObject* records) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    auto list = records_from(records);
    if (!list) return std::unexpected(std::move(list.error()));
    return std::unexpected(raise_diagnostics(std::move(*list)));
  });
}

PyObject* raise_in_category(PyObject*, PyObject* args) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    int category = 0;
    PyObject* records = nullptr;
    if (!PyArg_ParseTuple(args, "iO", &category, &records)) return py_fetch();
    auto list = records_from(records);
    if (!list) return std::unexpected(std::move(list.error()));
    return std::unexpected(
        raise_categorized(static_cast<ErrorCategory>(category), std::move(*list)));
  });
}

PyObject* raise_control(PyObject*, PyObject* message) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    const char* text = PyUnicode_AsUTF8(message);
    if (text == nullptr) return py_fetch();
    return std::unexpected(control_validation_error(text));
  });
}

// An engine diagnostic with every detail, raised through the kernel road.
PyObject* raise_kernel(PyObject*, PyObject* message) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    const char* text = PyUnicode_AsUTF8(message);
    if (text == nullptr) return py_fetch();
    core::Diagnostic d = core::new_error_diagnostic("ZT0603", text);
    d = core::diagnostic_with_graph_path(std::move(d), core::GraphPath{{"model", "field"}});
    d = core::diagnostic_with_source_span(std::move(d), core::Span{"src/a.znt", 3, 9});
    d = core::diagnostic_with_suggestion(std::move(d), core::Patch{"rename it"});
    std::vector<core::Diagnostic> list;
    list.push_back(core::Diagnostic(core::Severity::Warning, "ZT0401", "first"));
    list.push_back(std::move(d));
    return std::unexpected(raise_diagnostics(kernel_diagnostics_to_py(list)));
  });
}

PyObject* guarded_fault(PyObject*, PyObject* message) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::string text = PyUnicode_AsUTF8(message);
    return boundary_guard([&]() -> PyResult<Ref> { throw std::runtime_error(text); });
  });
}

PyObject* unguarded_fault(PyObject*, PyObject* message) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::string text = PyUnicode_AsUTF8(message);
    throw std::runtime_error(text);
  });
}

PyObject* exception_classes(PyObject*, PyObject*) noexcept {
  return enter_object([]() -> PyResult<Ref> {
    Ref dict = Ref::steal(PyDict_New());
    if (!dict) return py_fetch();
    auto base = zentar_error_class();
    if (!base) return std::unexpected(std::move(base.error()));
    PyDict_SetItemString(dict.get(), "ZentarError", *base);
    for (std::size_t i = 0; i < kErrorCategoryCount; ++i) {
      const auto category = static_cast<ErrorCategory>(i);
      auto cls = category_class(category);
      if (!cls) return std::unexpected(std::move(cls.error()));
      PyDict_SetItemString(dict.get(), std::string(category_class_name(category)).c_str(), *cls);
    }
    return dict;
  });
}

// ---- entry ------------------------------------------------------------------

constexpr std::string_view kDemoPositional[] = {"a", "b", "c", "d"};
constexpr KeywordParam kDemoKeywords[] = {{"e", true}, {"f", false}};
const Signature kDemoSignature = {
    .name = "demo",
    .positional = kDemoPositional,
    .positional_only = 2,
    .required_positional = 3,
    .keyword_only = kDemoKeywords,
    .variadic = true,
};

// demo(a, b, /, c, d=None, *rest, e, f=None): the matched slots as a dict.
PyObject* demo(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    PyObject* slots[6];
    Matched matched{slots, {}};
    if (auto ok = match_fastcall(kDemoSignature, args, nargs, kwnames, matched); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    Ref dict = Ref::steal(PyDict_New());
    if (!dict) return py_fetch();
    const char* names[] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 6; ++i) {
      if (slots[i] != nullptr) PyDict_SetItemString(dict.get(), names[i], slots[i]);
    }
    PyDict_SetItemString(dict.get(), "rest", matched.rest.get());
    return dict;
  });
}

PyMethodDef demo_def = {"demo", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(demo)),
                        METH_FASTCALL | METH_KEYWORDS,
                        "demo(a, b, /, c, d=None, *rest, e, f=None)\n--\n\n"};

// Adds `demo` to the given module the way the exec step adds a module
// function.
PyObject* register_demo(PyObject*, PyObject* module) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    if (auto ok = add_function(module, &demo_def); !ok)
      return std::unexpected(std::move(ok.error()));
    return Ref::borrow(Py_None);
  });
}

PyObject* clock_seconds(PyObject*, PyObject* value) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    auto time = extract_clock_seconds(value, "period_s");
    if (!time) return std::unexpected(std::move(time.error()));
    return Ref::steal(Py_BuildValue("(KK)", static_cast<unsigned long long>(time->numerator),
                                    static_cast<unsigned long long>(time->denominator)));
  });
}

// Drops a reference from a native thread that does not hold the interpreter
// lock; the next entry releases it.
PyObject* drop_from_thread(PyObject*, PyObject* object) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    Py_INCREF(object);
    Py_BEGIN_ALLOW_THREADS std::thread([object] { release_later(object); }).join();
    Py_END_ALLOW_THREADS return Ref::borrow(Py_None);
  });
}

PyObject* enumeration_member(PyObject*, PyObject* args) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    const char* name = nullptr;
    int index = 0;
    if (!PyArg_ParseTuple(args, "si", &name, &index)) return py_fetch();
    PyClass* cls = find_enumeration(name);
    if (cls == nullptr) return py_fail(PyExc_KeyError, name);
    if (index < 0 || static_cast<std::size_t>(index) >= cls->description().variants.size()) {
      return py_fail(PyExc_IndexError, "no such member");
    }
    return cls->member(static_cast<std::uint8_t>(index));
  });
}

PyObject* enumeration_class(PyObject*, PyObject* name) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    const char* text = PyUnicode_AsUTF8(name);
    if (text == nullptr) return py_fetch();
    PyClass* cls = find_enumeration(text);
    if (cls == nullptr) return py_fail(PyExc_KeyError, text);
    auto type = cls->type();
    if (!type) return std::unexpected(std::move(type.error()));
    return Ref::borrow(reinterpret_cast<PyObject*>(*type));
  });
}

// ---- authoring argument conversions -----------------------------------------

PyObject* bound_pair(PyObject*, PyObject* argument) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    auto pair = box_bound_pair(argument);
    if (!pair) return std::unexpected(std::move(pair.error()));
    return Ref::steal(Py_BuildValue("(dd)", pair->first, pair->second));
  });
}

PyResult<std::string> text_of(PyObject* object) {
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(object, &size);
  if (text == nullptr) return py_fetch();
  return std::string(text, static_cast<std::size_t>(size));
}

constexpr lang::TextRange kUnit{0, 1};

// ("name", text), ("path", dotted text) or ("boolean",).
PyResult<lang::AstExpression> expression_from(PyObject* form) {
  const char* kind = nullptr;
  const char* text = "";
  if (!PyArg_ParseTuple(form, "s|s", &kind, &text)) return py_fetch();
  const std::string_view k(kind);
  if (k == "name") return lang::make_expression(lang::expr::Name{text}, kUnit);
  if (k == "path") {
    auto path = lang::parse_name_path(text);
    if (!path) return py_fail(PyExc_ValueError, path.error().message);
    return lang::make_expression(lang::expr::Path{*path}, kUnit);
  }
  return lang::make_expression(lang::expr::Boolean{true}, kUnit);
}

// ("named", dotted text), ("real", dimension name), ("integer", dimension
// name) or ("vector", dimension name).
PyResult<lang::AstType> type_from(PyObject* form) {
  const char* kind = nullptr;
  const char* text = nullptr;
  if (!PyArg_ParseTuple(form, "ss", &kind, &text)) return py_fetch();
  const std::string_view k(kind);
  if (k == "named") {
    auto path = lang::parse_name_path(text);
    if (!path) return py_fail(PyExc_ValueError, path.error().message);
    return lang::AstType{.kind = lang::type_kind::Named{*path}, .range = kUnit};
  }
  lang::AstType scalar{
      .kind = lang::type_kind::Scalar{k == "integer" ? core::ScalarDomain::Integer
                                                     : core::ScalarDomain::Real,
                                      lang::make_expression(lang::expr::Name{text}, kUnit)},
      .range = kUnit};
  if (k != "vector") return scalar;
  return lang::AstType{.kind = lang::type_kind::Vector{3, std::move(scalar)}, .range = kUnit};
}

PyObject* dimension_alias(PyObject*, PyObject* args) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    const char* name = nullptr;
    PyObject* form = nullptr;
    unsigned long ordinal = 0;
    if (!PyArg_ParseTuple(args, "sOk", &name, &form, &ordinal)) return py_fetch();
    auto type = type_from(form);
    if (!type) return std::unexpected(std::move(type.error()));
    auto let = dimension_alias_from_input(name, *type, static_cast<std::uint32_t>(ordinal));
    if (!let) return std::unexpected(std::move(let.error()));
    std::string value;
    if (const auto* n = std::get_if<lang::expr::Name>(&let->value.kind)) value = "Name " + n->name;
    if (const auto* p = std::get_if<lang::expr::Path>(&let->value.kind))
      value = "Path " + p->path.text;
    return Ref::steal(Py_BuildValue(
        "(ss(kk)O)", let->name.c_str(), value.c_str(), static_cast<unsigned long>(let->range.start),
        static_cast<unsigned long>(let->range.end), let->is_public ? Py_True : Py_False));
  });
}

PyObject* amplitude_mapping(PyObject*, PyObject* args) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    const char* amplitude = nullptr;
    const char* unknown = nullptr;
    PyObject* support = nullptr;
    if (!PyArg_ParseTuple(args, "ssO", &amplitude, &unknown, &support)) return py_fetch();
    std::optional<std::string> support_text;
    if (support != Py_None) {
      auto text = text_of(support);
      if (!text) return std::unexpected(std::move(text.error()));
      support_text = *text;
    }
    lang::AstType type{
        .kind = lang::type_kind::Scalar{core::ScalarDomain::Real,
                                        lang::make_expression(lang::expr::Name{"L"}, kUnit)},
        .range = kUnit};
    auto mapping = amplitude_mapping_from_input(amplitude, unknown, type, support_text);
    if (!mapping) return std::unexpected(std::move(mapping.error()));
    const lang::AstFieldDeclaration& field = mapping->amplitude;
    return Ref::steal(Py_BuildValue(
        "(sOOss)", field.name.c_str(),
        field.support ? Ref::steal(PyUnicode_FromString(field.support->c_str())).release()
                      : Py_NewRef(Py_None),
        field.kind == type ? Py_True : Py_False, mapping->unknown.c_str(),
        field.role == lang::FieldRole::Variable ? "variable" : "state"));
  });
}

PyObject* holding_names(PyObject*, PyObject* args) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    const char* wrt = nullptr;
    PyObject* forms = nullptr;
    if (!PyArg_ParseTuple(args, "sO", &wrt, &forms)) return py_fetch();
    std::set<std::string> used{wrt};
    Ref out = Ref::steal(PyList_New(0));
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(forms); ++i) {
      auto expression = expression_from(PyList_GET_ITEM(forms, i));
      if (!expression) return std::unexpected(std::move(expression.error()));
      auto path = holding_name_from_expression(*expression, used);
      if (!path) return std::unexpected(std::move(path.error()));
      PyList_Append(out.get(), Ref::steal(PyUnicode_FromString(path->text.c_str())).get());
    }
    return out;
  });
}

PyObject* source_coordinates(PyObject*, PyObject* forms) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    Ref out = Ref::steal(PyList_New(0));
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(forms); ++i) {
      auto expression = expression_from(PyList_GET_ITEM(forms, i));
      if (!expression) return std::unexpected(std::move(expression.error()));
      auto path = source_coordinate_from_expression(*expression);
      if (!path) return std::unexpected(std::move(path.error()));
      PyList_Append(out.get(), Ref::steal(PyUnicode_FromString(path->text.c_str())).get());
    }
    return out;
  });
}

// operator_formal(name, rank): rank None for `scalar`, else `spatial[rank]`.
PyObject* operator_formal(PyObject*, PyObject* args) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    const char* name = nullptr;
    PyObject* rank = nullptr;
    if (!PyArg_ParseTuple(args, "sO", &name, &rank)) return py_fetch();
    lang::AstOperatorFormal formal{.name = name, .kind = lang::operator_type::Scalar{}};
    if (rank != Py_None) {
      const auto value = PyLong_AsUnsignedLongLong(rank);
      if (PyErr_Occurred()) return py_fetch();
      formal.kind = lang::operator_type::Spatial{"+0" + std::to_string(value), value, {}};
    }
    auto pair = operator_formal_descriptor(formal);
    if (!pair) return std::unexpected(std::move(pair.error()));
    return Ref::steal(Py_BuildValue("(ss)", pair->first.c_str(), pair->second.c_str()));
  });
}

// ---- a constructible value class ---------------------------------------------

// Probe(value, /, *, flag=False): value equality, a hash equal to the value
// (so -1 must come out as -2), and a deallocation that faults for 13.
struct ProbeValue {
  std::int64_t value = 0;
  bool flag = false;
  friend bool operator==(const ProbeValue&, const ProbeValue&) = default;
};

std::uint64_t probe_hash(const ProbeValue& probe) {
  return static_cast<std::uint64_t>(probe.value);
}

PyClass& probe_class();

constexpr std::string_view kProbePositional[] = {"value"};
constexpr KeywordParam kProbeKeywords[] = {{"flag", false}};
const Signature kProbeSignature = {
    .owner = "Probe",
    .name = "__new__",
    .positional = kProbePositional,
    .positional_only = 1,
    .required_positional = 1,
    .keyword_only = kProbeKeywords,
};

PyObject* probe_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    PyObject* slots[2];
    Matched matched{slots, {}};
    if (auto ok = match_call(kProbeSignature, args, kwargs, matched); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    auto value = convert_parameter(i64_argument(slots[0], "value"), "value");
    if (!value) return std::unexpected(std::move(value.error()));
    ProbeValue probe{.value = *value};
    if (slots[1] != nullptr) {
      auto flag = convert_parameter(bool_argument(slots[1], "flag"), "flag");
      if (!flag) return std::unexpected(std::move(flag.error()));
      probe.flag = *flag;
    }
    return box(probe_class(), probe);
  });
}

void probe_dealloc(PyObject* self) noexcept {
  enter_dealloc([self] {
    if (unbox<ProbeValue>(self).value == 13) throw std::runtime_error("probe 13 faulted");
  });
  boxed_dealloc<ProbeValue>(self);
}

const PyType_Slot probe_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(probe_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(probe_dealloc)},
    {Py_tp_richcompare, reinterpret_cast<void*>(value_richcompare<ProbeValue>)},
    {Py_tp_hash, reinterpret_cast<void*>(value_hash<ProbeValue, probe_hash>)},
    {0, nullptr},
};
const ClassDescription probe_description = {
    .name = "Probe",
    .module = "_zentar_testkit",
    .signature = "(value, /, *, flag=False)",
};
PyClass& probe_class() {
  static PyClass cls(probe_description, sizeof(Boxed<ProbeValue>), probe_slots);
  return cls;
}

PyObject* probe_type(PyObject*, PyObject*) noexcept {
  return enter_object([]() -> PyResult<Ref> {
    auto type = probe_class().type();
    if (!type) return std::unexpected(std::move(type.error()));
    return Ref::borrow(reinterpret_cast<PyObject*>(*type));
  });
}

// ---- a class with an access counter and weak references ------------------------

struct SessionValue {
  AccessCounter counter;
  std::int64_t state = 0;
};

PyClass& session_class();

// Holds the access for `seconds` with the interpreter lock released.
void hold(double seconds) {
  Py_BEGIN_ALLOW_THREADS std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  Py_END_ALLOW_THREADS
}

PyObject* session_read(PyObject* self, PyObject* seconds) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    SessionValue& session = unbox<SessionValue>(self);
    auto access = session.counter.shared("Session");
    if (!access) return std::unexpected(std::move(access.error()));
    hold(PyFloat_AsDouble(seconds));
    return Ref::steal(PyLong_FromLongLong(session.state));
  });
}

PyObject* session_write(PyObject* self, PyObject* seconds) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    SessionValue& session = unbox<SessionValue>(self);
    auto access = session.counter.exclusive("Session");
    if (!access) return std::unexpected(std::move(access.error()));
    hold(PyFloat_AsDouble(seconds));
    ++session.state;
    return Ref::borrow(Py_None);
  });
}

PyObject* session_new(PyTypeObject*, PyObject*, PyObject*) noexcept {
  return enter_object([]() { return box_emplace<SessionValue>(session_class()); });
}

PyMethodDef session_methods[] = {
    {"read", session_read, METH_O, nullptr},
    {"write", session_write, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
const PyType_Slot session_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(session_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<SessionValue>)},
    {Py_tp_methods, session_methods},
    {0, nullptr},
};
const ClassDescription session_description = {
    .name = "Session",
    .module = "_zentar_testkit",
    .signature = "()",
    .weak_references = true,
};
PyClass& session_class() {
  static PyClass cls(session_description, sizeof(Boxed<SessionValue>), session_slots);
  return cls;
}

PyObject* session_type(PyObject*, PyObject*) noexcept {
  return enter_object([]() -> PyResult<Ref> {
    auto type = session_class().type();
    if (!type) return std::unexpected(std::move(type.error()));
    return Ref::borrow(reinterpret_cast<PyObject*>(*type));
  });
}

PyObject* module_error_type(PyObject*, PyObject*) noexcept {
  return enter_object([]() -> PyResult<Ref> {
    auto cls = module_error_class();
    if (!cls) return std::unexpected(std::move(cls.error()));
    return Ref::borrow(*cls);
  });
}

PyMethodDef methods[] = {
    {"box_bound_pair", bound_pair, METH_O, nullptr},
    {"dimension_alias", dimension_alias, METH_VARARGS, nullptr},
    {"amplitude_mapping", amplitude_mapping, METH_VARARGS, nullptr},
    {"holding_names", holding_names, METH_VARARGS, nullptr},
    {"source_coordinates", source_coordinates, METH_O, nullptr},
    {"operator_formal", operator_formal, METH_VARARGS, nullptr},
    {"module_error", module_error_type, METH_NOARGS, nullptr},
    {"probe_class", probe_type, METH_NOARGS, nullptr},
    {"session_class", session_type, METH_NOARGS, nullptr},
    {"float64_array", float64_array, METH_O, nullptr},
    {"complex128_array", complex128_array, METH_O, nullptr},
    {"float64_values", float64_values, METH_O, nullptr},
    {"admit", admit, METH_VARARGS, nullptr},
    {"series", series, METH_VARARGS, nullptr},
    {"set_slow_materialization", set_slow_materialization, METH_O, nullptr},
    {"storage", storage, METH_VARARGS, nullptr},
    {"raise_diagnostics", raise_records, METH_O, nullptr},
    {"raise_categorized", raise_in_category, METH_VARARGS, nullptr},
    {"control_validation_error", raise_control, METH_O, nullptr},
    {"raise_kernel", raise_kernel, METH_O, nullptr},
    {"guarded_fault", guarded_fault, METH_O, nullptr},
    {"unguarded_fault", unguarded_fault, METH_O, nullptr},
    {"exception_classes", exception_classes, METH_NOARGS, nullptr},
    {"demo", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(demo)),
     METH_FASTCALL | METH_KEYWORDS, "demo(a, b, /, c, d=None, *rest, e, f=None)\n--\n\n"},
    {"clock_seconds", clock_seconds, METH_O, nullptr},
    {"register_demo", register_demo, METH_O, nullptr},
    {"drop_from_thread", drop_from_thread, METH_O, nullptr},
    {"enumeration_member", enumeration_member, METH_VARARGS, nullptr},
    {"enumeration_class", enumeration_class, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_zentar_testkit",
    nullptr,
    0,
    methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace zentar::python

PyMODINIT_FUNC PyInit__zentar_testkit() {
  return PyModuleDef_Init(&zentar::python::module_def);
}
