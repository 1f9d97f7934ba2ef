#include "python/authoring/nominal_declarations.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "compiler/modules/finite_spaces.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/type.hpp"
#include "python/authoring/arguments.hpp"
#include "python/authoring/value_types.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/error.hpp"

namespace zentar::python {

namespace {

constexpr std::string_view kMembersSequence = "enum members must be an ordered sequence of names";
constexpr std::string_view kMembersBound = "enum members exceed the declaration bound";
constexpr std::string_view kMemberUndeclared = "enum member is not declared";
constexpr std::string_view kEnumCoercion = "enum values have no Boolean or numeric coercion";
constexpr std::string_view kIndexSetExtent =
    "IndexSet extent must be a constant exact int, not bool or expression";

std::unexpected<PyError> fail_with(PyError error) {
  return std::unexpected(std::move(error));
}

PyResult<Ref> str_result(std::string_view text) {
  return make_str(text);
}

PyResult<Ref> steal_result(PyObject* object) {
  if (object == nullptr) return py_fetch();
  return Ref::steal(object);
}

PyResult<Ref> tuple_of_texts(const std::vector<std::string>& texts) {
  Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(texts.size())));
  if (!tuple) return py_fetch();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto text = make_str(texts[i]);
    if (!text) return text;
    PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), text->release());
  }
  return tuple;
}

// ["a", "b"]
std::string quoted_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) out += ", ";
    out += quoted_text(texts[i]);
  }
  out += ']';
  return out;
}

// A fresh nominal identity; the random source failing is the engine's fault.
PyResult<core::Ulid> mint_identity() {
  core::Expected<core::Ulid> ulid = core::mint_ulid();
  if (!ulid) return fail_with(raise_diagnostics(kernel_diagnostics_to_py({ulid.error()})));
  return *ulid;
}

// The coordinate type of a space in `domain` must be writable as source.
PyResult<void> check_coordinate_limits(const schema::FiniteSpaceDefinition& definition,
                                       core::ScalarDomain domain) {
  core::ValueTypeResult<core::ValueType> type = schema::finite_space_coordinates_type(
      definition, domain, core::DimExponents::dimensionless());
  if (!type) return fail_with(value_type_error(type.error()));
  if (auto message = lang::source_type_limit_message(*type)) {
    return py_fail(PyExc_ValueError, std::move(*message));
  }
  return {};
}

template <class T>
PyObject* identity_compare(PyObject* self, PyObject* other, int op,
                           bool (*equal)(const T&, const T&)) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    if (Py_TYPE(other) != Py_TYPE(self) || (op != Py_EQ && op != Py_NE)) {
      return Ref::borrow(Py_NotImplemented);
    }
    const bool same = equal(unbox<T>(self), unbox<T>(other));
    return Ref::borrow(same == (op == Py_EQ) ? Py_True : Py_False);
  });
}

template <class T, const core::Ulid& (*Identity)(const T&)>
Py_hash_t identity_hash_slot(PyObject* self) noexcept {
  return run_entry(
      [self]() -> PyResult<Py_hash_t> { return identity_hash(Identity(unbox<T>(self))); },
      [](Py_hash_t h) { return h; }, static_cast<Py_hash_t>(-1));
}

template <class Get>
PyObject* getter(PyObject* self, Get&& get) noexcept {
  return enter_object([&]() -> PyResult<Ref> { return get(self); });
}

// ---- Enum -----------------------------------------------------------------------

const core::Ulid& enum_identity(const EnumObject& value) {
  return value.definition.id.ulid;
}

bool enum_equal(const EnumObject& a, const EnumObject& b) {
  return a.definition.id == b.definition.id && a.definition.members == b.definition.members;
}

constexpr std::string_view kEnumPositional[] = {"name"};
constexpr KeywordParam kEnumKeywords[] = {{"members", true}};
const Signature kEnumSignature = {
    .owner = "Enum",
    .name = "__new__",
    .positional = kEnumPositional,
    .required_positional = 1,
    .keyword_only = kEnumKeywords,
};

PyResult<Ref> build_enum(PyObject* args, PyObject* kwargs) {
  std::array<PyObject*, 2> s{};
  Matched matched{s, {}};
  ZT_TRY_PY_VOID(match_call(kEnumSignature, args, kwargs, matched));
  ZT_TRY_PY(name, text_argument(s[0], "name"));
  PyObject* members_argument = s[1];
  if (PyUnicode_Check(members_argument)) {
    return py_fail(PyExc_TypeError, std::string(kMembersSequence));
  }
  const Py_ssize_t length = PyObject_Length(members_argument);
  if (length < 0) return py_fetch();
  if (static_cast<std::size_t>(length) > schema::kMaxEnumMembers) {
    return py_fail(PyExc_ValueError, std::string(kMembersBound));
  }
  // The length answers the bound first; the reading keeps to it whatever
  // the length said.
  const ItemBound members_bound{schema::kMaxEnumMembers, kMembersBound, PyExc_ValueError};
  ZT_TRY_PY(members, text_list_argument(members_argument, "members", members_bound));
  ZT_TRY_PY_VOID(check_authored_name(name));
  for (const std::string& member : members) ZT_TRY_PY_VOID(check_authored_name(member));
  ZT_TRY_PY(identity, mint_identity());
  core::Expected<schema::EnumDefinition> definition =
      schema::build_enumeration(core::EnumId{identity}, std::move(members));
  if (!definition) return fail_with(rendered_diagnostic_error(definition.error()));
  return new_py_enum(EnumObject{std::move(*definition), std::string(name)});
}

PyObject* enum_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=] { return build_enum(args, kwargs); });
}

PyObject* enum_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) {
    const EnumObject& value = unbox<EnumObject>(o);
    std::string text = "Enum(name=";
    text += value.name ? "Some(" + quoted_text(*value.name) + ")" : std::string("None");
    text += ", id=" + core::ulid_text(value.definition.id.ulid);
    text += ", members=" + quoted_list(value.definition.members) + ")";
    return str_result(text);
  });
}

PyObject* enum_name(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) -> PyResult<Ref> {
    const EnumObject& value = unbox<EnumObject>(o);
    if (!value.name) return Ref::borrow(Py_None);
    return str_result(*value.name);
  });
}

PyObject* enum_id(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) {
    return str_result(core::ulid_text(unbox<EnumObject>(o).definition.id.ulid));
  });
}

PyObject* enum_members(PyObject* self, void*) noexcept {
  return getter(
      self, [](PyObject* o) { return tuple_of_texts(unbox<EnumObject>(o).definition.members); });
}

PyObject* enum_value_type(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) -> PyResult<Ref> {
    core::ValueTypeResult<core::ValueType> type =
        schema::enum_value_type(unbox<EnumObject>(o).definition);
    if (!type) return fail_with(value_type_error(type.error()));
    return new_py_value_type(std::move(*type));
  });
}

const Method<1> kMember{"Enum", "member", {"name"}};

PyObject* enum_member(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames) noexcept {
  return call_method(
      kMember, args, nargs, kwnames,
      [self](std::array<PyObject*, 1>& s) -> PyResult<core::ValueLiteral> {
        ZT_TRY_PY(name, text_argument(s[0], "name"));
        const schema::EnumDefinition& definition = unbox<EnumObject>(self).definition;
        for (std::size_t tag = 0; tag < definition.members.size(); ++tag) {
          if (definition.members[tag] != name) continue;
          core::Expected<core::ValueLiteral> literal =
              schema::enum_value_literal(definition, static_cast<std::int32_t>(tag));
          if (!literal) return fail_with(rendered_diagnostic_error(literal.error()));
          return std::move(*literal);
        }
        return py_fail(PyExc_ValueError, std::string(kMemberUndeclared));
      },
      [](PyResult<core::ValueLiteral> literal) -> PyResult<Ref> {
        if (!literal) return std::unexpected(std::move(literal.error()));
        return new_py_enum_value(*literal);
      });
}

#include <python_catalogue/classes/Enum.inc>

PyObject* enum_richcompare(PyObject* self, PyObject* other, int op) noexcept {
  return identity_compare<EnumObject>(self, other, op, enum_equal);
}

const PyType_Slot enum_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<EnumObject>)},
    {Py_tp_new, reinterpret_cast<void*>(enum_new)},
    {Py_tp_repr, reinterpret_cast<void*>(enum_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(enum_richcompare)},
    {Py_tp_hash, reinterpret_cast<void*>(identity_hash_slot<EnumObject, enum_identity>)},
    {Py_tp_getset, enum_getset},
    {Py_tp_methods, enum_methods},
    {0, nullptr},
};

// ---- EnumValue ------------------------------------------------------------------

const core::meaning::Enum* enum_meaning(const core::ValueLiteral& literal) {
  return std::get_if<core::meaning::Enum>(&literal.value_type.meaning);
}

std::uint32_t enum_tag(const core::ValueLiteral& literal) {
  const auto* tag = std::get_if<core::payload::Enum>(&literal.payload);
  return tag != nullptr ? tag->tag : 0;
}

std::string enum_id_text(const core::ValueLiteral& literal) {
  const core::meaning::Enum* meaning = enum_meaning(literal);
  return core::ulid_text(meaning != nullptr ? meaning->definition.ulid : core::Ulid{});
}

bool enum_value_equal(const core::ValueLiteral& a, const core::ValueLiteral& b) {
  return value_type_eq(a.value_type, b.value_type) && enum_tag(a) == enum_tag(b);
}

PyObject* enum_value_richcompare(PyObject* self, PyObject* other, int op) noexcept {
  return identity_compare<core::ValueLiteral>(self, other, op, enum_value_equal);
}

Py_hash_t enum_value_hash(PyObject* self) noexcept {
  return run_entry(
      [self]() -> PyResult<Py_hash_t> {
        const core::ValueLiteral& literal = unbox<core::ValueLiteral>(self);
        StableHasher hasher;
        hash_value_type(hasher, literal.value_type);
        hasher.u32(enum_tag(literal));
        return hasher.finish_signed();
      },
      [](Py_hash_t h) { return h; }, static_cast<Py_hash_t>(-1));
}

int enum_value_bool(PyObject*) noexcept {
  return run_entry(
      []() -> PyResult<int> { return py_fail(PyExc_TypeError, std::string(kEnumCoercion)); },
      [](int truth) { return truth; }, -1);
}

PyObject* enum_value_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) {
    const core::ValueLiteral& literal = unbox<core::ValueLiteral>(o);
    return str_result("EnumValue(enum_id=" + enum_id_text(literal) +
                      ", tag=" + std::to_string(enum_tag(literal)) + ")");
  });
}

PyObject* enum_value_value_type(PyObject* self, void*) noexcept {
  return getter(
      self, [](PyObject* o) { return new_py_value_type(unbox<core::ValueLiteral>(o).value_type); });
}

PyObject* enum_value_enum_id(PyObject* self, void*) noexcept {
  return getter(self,
                [](PyObject* o) { return str_result(enum_id_text(unbox<core::ValueLiteral>(o))); });
}

#include <python_catalogue/classes/EnumValue.inc>

const PyType_Slot enum_value_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<core::ValueLiteral>)},
    {Py_tp_repr, reinterpret_cast<void*>(enum_value_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(enum_value_richcompare)},
    {Py_tp_hash, reinterpret_cast<void*>(enum_value_hash)},
    {Py_nb_bool, reinterpret_cast<void*>(enum_value_bool)},
    {Py_tp_getset, enum_value_getset},
    {0, nullptr},
};

// ---- FiniteSpace ----------------------------------------------------------------

const core::Ulid& space_identity(const FiniteSpaceHandle& value) {
  return value->declaration.identity;
}

bool space_equal(const FiniteSpaceHandle& a, const FiniteSpaceHandle& b) {
  return *a == *b;
}

PyResult<Ref> wrap_space(FiniteSpaceHandle space) {
  return box(finite_space_class(), std::move(space));
}

constexpr std::string_view kSpacePositional[] = {"name"};
constexpr KeywordParam kSpaceKeywords[] = {{"labels", true}};
const Signature kSpaceSignature = {
    .owner = "FiniteSpace",
    .name = "__new__",
    .positional = kSpacePositional,
    .required_positional = 1,
    .keyword_only = kSpaceKeywords,
};

PyResult<Ref> build_space(PyObject* args, PyObject* kwargs) {
  std::array<PyObject*, 2> s{};
  Matched matched{s, {}};
  ZT_TRY_PY_VOID(match_call(kSpaceSignature, args, kwargs, matched));
  ZT_TRY_PY(name, text_argument(s[0], "name"));
  // Past 65536 labels the coordinates type would be refused anyway.
  const ItemBound labels_bound{lang::kMaxTypeComponents,
                               "source type exceeds the 65536-component limit", PyExc_ValueError};
  ZT_TRY_PY(labels, text_list_argument(s[1], "labels", labels_bound));
  ZT_TRY_PY_VOID(check_authored_name(name));
  for (const std::string& label : labels) ZT_TRY_PY_VOID(check_authored_name(label));
  ZT_TRY_PY(identity, mint_identity());
  core::Expected<schema::FiniteSpaceDefinition> definition =
      compiler::new_ordered_finite_space(core::FiniteSpaceId{identity}, std::move(labels));
  if (!definition) return fail_with(rendered_diagnostic_error(definition.error()));
  ZT_TRY_PY_VOID(check_coordinate_limits(*definition, core::ScalarDomain::Integer));
  auto space = std::make_shared<FiniteSpaceObject>();
  space->declaration.identity = identity;
  space->declaration.labels = std::move(definition->labels);
  space->declaration.name = std::string(name);
  return wrap_space(std::move(space));
}

PyObject* space_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=] { return build_space(args, kwargs); });
}

const Method<3> kProduct{"FiniteSpace", "product", {"name", "left", "right"}};

PyResult<FiniteSpaceHandle> build_product(std::array<PyObject*, 3>& s) {
  ZT_TRY_PY(name, text_argument(s[0], "name"));
  ZT_TRY_PY(left, finite_space_argument(s[1], "left"));
  ZT_TRY_PY(right, finite_space_argument(s[2], "right"));
  ZT_TRY_PY_VOID(check_authored_name(name));
  ZT_TRY_PY(identity, mint_identity());
  const core::FiniteBasis left_basis = finite_space_object_basis(**left);
  const core::FiniteBasis right_basis = finite_space_object_basis(**right);
  core::Expected<schema::FiniteSpaceDefinition> definition =
      schema::new_product_finite_space(core::FiniteSpaceId{identity}, left_basis, right_basis);
  if (!definition) return fail_with(rendered_diagnostic_error(definition.error()));
  ZT_TRY_PY_VOID(check_coordinate_limits(*definition, core::ScalarDomain::Real));
  auto space = std::make_shared<FiniteSpaceObject>();
  space->declaration.identity = identity;
  space->declaration.factors = std::pair{left_basis, right_basis};
  space->declaration.name = std::string(name);
  space->left = *left;
  space->right = *right;
  return FiniteSpaceHandle(std::move(space));
}

PyObject* space_product(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) noexcept {
  return call_method(kProduct, args, nargs, kwnames, build_product,
                     [](PyResult<FiniteSpaceHandle> made) -> PyResult<Ref> {
                       if (!made) return std::unexpected(std::move(made.error()));
                       return wrap_space(std::move(*made));
                     });
}

PyObject* space_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) {
    const lang::native::FiniteSpace& space = unbox<FiniteSpaceHandle>(o)->declaration;
    std::string text = "FiniteSpace(name=" + space.name;
    text += ", id=" + core::ulid_text(space.identity);
    text += ", labels=";
    text += space.factors ? std::string("None") : "Some(" + quoted_list(space.labels) + ")";
    text += ")";
    return str_result(text);
  });
}

PyObject* space_name(PyObject* self, void*) noexcept {
  return getter(
      self, [](PyObject* o) { return str_result(unbox<FiniteSpaceHandle>(o)->declaration.name); });
}

PyObject* space_id(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) {
    return str_result(core::ulid_text(unbox<FiniteSpaceHandle>(o)->declaration.identity));
  });
}

PyObject* space_labels(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) -> PyResult<Ref> {
    const lang::native::FiniteSpace& space = unbox<FiniteSpaceHandle>(o)->declaration;
    if (space.factors) return Ref::borrow(Py_None);
    return tuple_of_texts(space.labels);
  });
}

PyObject* space_factors(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) -> PyResult<Ref> {
    const FiniteSpaceObject& space = *unbox<FiniteSpaceHandle>(o);
    if (!space.left || !space.right) return Ref::borrow(Py_None);
    ZT_TRY_PY(left, wrap_space(space.left));
    ZT_TRY_PY(right, wrap_space(space.right));
    return steal_result(PyTuple_Pack(2, left.get(), right.get()));
  });
}

PyObject* space_richcompare(PyObject* self, PyObject* other, int op) noexcept {
  return identity_compare<FiniteSpaceHandle>(self, other, op, space_equal);
}

#include <python_catalogue/classes/FiniteSpace.inc>

const PyType_Slot space_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<FiniteSpaceHandle>)},
    {Py_tp_new, reinterpret_cast<void*>(space_new)},
    {Py_tp_repr, reinterpret_cast<void*>(space_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(space_richcompare)},
    {Py_tp_hash, reinterpret_cast<void*>(identity_hash_slot<FiniteSpaceHandle, space_identity>)},
    {Py_tp_getset, space_getset},
    {Py_tp_methods, space_methods},
    {0, nullptr},
};

// ---- IndexSet -------------------------------------------------------------------

using IndexSetValue = lang::native::IndexSet;

const core::Ulid& index_set_identity(const IndexSetValue& value) {
  return value.identity;
}

bool index_set_equal(const IndexSetValue& a, const IndexSetValue& b) {
  return a.name == b.name && a.identity == b.identity && a.extent == b.extent;
}

constexpr std::string_view kIndexSetPositional[] = {"name"};
constexpr KeywordParam kIndexSetKeywords[] = {{"extent", true}};
const Signature kIndexSetSignature = {
    .owner = "IndexSet",
    .name = "__new__",
    .positional = kIndexSetPositional,
    .required_positional = 1,
    .keyword_only = kIndexSetKeywords,
};

PyResult<Ref> build_index_set(PyObject* args, PyObject* kwargs) {
  std::array<PyObject*, 2> s{};
  Matched matched{s, {}};
  ZT_TRY_PY_VOID(match_call(kIndexSetSignature, args, kwargs, matched));
  ZT_TRY_PY(name, text_argument(s[0], "name"));
  ZT_TRY_PY_VOID(check_authored_name(name));
  PyObject* extent_argument = s[1];
  if (!PyLong_Check(extent_argument) || PyBool_Check(extent_argument)) {
    return fail_with(
        with_parameter_note(PyError(PyExc_TypeError, std::string(kIndexSetExtent)), "extent"));
  }
  ZT_TRY_PY(identity, mint_identity());
  ZT_TRY_PY(extent, ordinal_argument(extent_argument, "extent"));
  core::Expected<schema::IndexSetDefinition> definition =
      schema::new_index_set(core::IndexSetId{identity}, extent);
  if (!definition) return fail_with(rendered_diagnostic_error(definition.error()));
  return box(index_set_class(), IndexSetValue{identity, extent, std::string(name)});
}

PyObject* index_set_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=] { return build_index_set(args, kwargs); });
}

PyObject* index_set_repr(PyObject* self) noexcept {
  return getter(self, [](PyObject* o) {
    const IndexSetValue& value = unbox<IndexSetValue>(o);
    return str_result("IndexSet(name=" + value.name + ", id=" + core::ulid_text(value.identity) +
                      ", extent=" + std::to_string(value.extent) + ")");
  });
}

PyObject* index_set_name(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) { return str_result(unbox<IndexSetValue>(o).name); });
}

PyObject* index_set_id(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) {
    return str_result(core::ulid_text(unbox<IndexSetValue>(o).identity));
  });
}

PyObject* index_set_extent(PyObject* self, void*) noexcept {
  return getter(self, [](PyObject* o) {
    return steal_result(PyLong_FromUnsignedLong(unbox<IndexSetValue>(o).extent));
  });
}

PyObject* index_set_richcompare(PyObject* self, PyObject* other, int op) noexcept {
  return identity_compare<IndexSetValue>(self, other, op, index_set_equal);
}

#include <python_catalogue/classes/IndexSet.inc>

const PyType_Slot index_set_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<IndexSetValue>)},
    {Py_tp_new, reinterpret_cast<void*>(index_set_new)},
    {Py_tp_repr, reinterpret_cast<void*>(index_set_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(index_set_richcompare)},
    {Py_tp_hash, reinterpret_cast<void*>(identity_hash_slot<IndexSetValue, index_set_identity>)},
    {Py_tp_getset, index_set_getset},
    {0, nullptr},
};

}  // namespace

// ---- shared helpers ---------------------------------------------------------------

Py_hash_t identity_hash(const core::Ulid& identity) {
  StableHasher hasher;
  hasher.id(identity);
  return hasher.finish_signed();
}

Py_hash_t pointer_hash(const void* address) {
  // Allocations are aligned, so the low bits carry nothing; rotate them away.
  const auto bits = reinterpret_cast<std::uintptr_t>(address);
  const auto rotated = static_cast<std::uint64_t>((bits >> 4) | (bits << (8 * sizeof(bits) - 4)));
  return finish_hash(static_cast<Py_hash_t>(rotated));
}

PyResult<void> check_authored_name(std::string_view text) {
  if (lang::AstCheck ok = lang::check_identifier(text, "NamePath segment"); !ok) {
    return py_fail(PyExc_ValueError, ok.error().message);
  }
  return {};
}

PyError rendered_diagnostic_error(const core::Diagnostic& diagnostic) {
  return PyError(PyExc_ValueError, core::display_diagnostic(diagnostic));
}

bool operator==(const FiniteSpaceObject& a, const FiniteSpaceObject& b) {
  const lang::native::FiniteSpace& x = a.declaration;
  const lang::native::FiniteSpace& y = b.declaration;
  if (x.factors != y.factors || x.identity != y.identity || x.labels != y.labels ||
      x.name != y.name) {
    return false;
  }
  auto same = [](const FiniteSpaceHandle& p, const FiniteSpaceHandle& q) {
    if (!p || !q) return !p && !q;
    return p == q || *p == *q;
  };
  return same(a.left, b.left) && same(a.right, b.right);
}

core::FiniteBasis finite_space_object_basis(const FiniteSpaceObject& space) {
  // The constructors here build only spaces that have a basis.
  return lang::native_finite_space_basis(space.declaration).value_or(core::FiniteBasis{});
}

PyClass& enum_class() {
  static PyClass cls(enum_description, sizeof(Boxed<EnumObject>), enum_slots);
  return cls;
}

PyClass& enum_value_class() {
  static PyClass cls(enum_value_description, sizeof(Boxed<core::ValueLiteral>), enum_value_slots);
  return cls;
}

PyClass& finite_space_class() {
  static PyClass cls(space_description, sizeof(Boxed<FiniteSpaceHandle>), space_slots);
  return cls;
}

PyClass& index_set_class() {
  static PyClass cls(index_set_description, sizeof(Boxed<IndexSetValue>), index_set_slots);
  return cls;
}

const EnumObject* enum_of(PyObject* object) {
  return class_instance<EnumObject>(enum_class(), object);
}

const core::ValueLiteral* enum_value_of(PyObject* object) {
  return class_instance<core::ValueLiteral>(enum_value_class(), object);
}

const FiniteSpaceHandle* finite_space_of(PyObject* object) {
  return class_instance<FiniteSpaceHandle>(finite_space_class(), object);
}

const lang::native::IndexSet* index_set_of(PyObject* object) {
  return class_instance<IndexSetValue>(index_set_class(), object);
}

PyResult<const FiniteSpaceHandle*> finite_space_argument(PyObject* value,
                                                         std::string_view parameter) {
  return class_argument<FiniteSpaceHandle>(finite_space_class(), value, parameter);
}

PyResult<const lang::native::IndexSet*> index_set_argument(PyObject* value,
                                                           std::string_view parameter) {
  return class_argument<IndexSetValue>(index_set_class(), value, parameter);
}

PyResult<Ref> new_py_enum(EnumObject value) {
  return box(enum_class(), std::move(value));
}

PyResult<Ref> new_py_enum_value(const core::ValueLiteral& literal) {
  return box(enum_value_class(), literal);
}

const core::ValueLiteral* enum_literal_reader(PyObject* value) {
  return enum_value_of(value);
}

}  // namespace zentar::python
