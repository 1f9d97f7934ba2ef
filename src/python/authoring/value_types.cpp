#include "python/authoring/value_types.hpp"

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "lang/ast/declaration_scope.hpp"
#include "lang/ast/type.hpp"
#include "python/authoring/arguments.hpp"
#include "python/authoring/nominal_declarations.hpp"
#include "python/authoring/type_source_text.hpp"
#include "python/authoring/values.hpp"
#include "python/kit/catalogue.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/error.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::python {

void hash_dimension(StableHasher& hasher, const core::DimExponents& dimension) {
  hasher.u64(core::kBaseDimensionCount);
  for (const core::DimRatio& ratio : dimension.values) {
    hasher.i32(ratio.num);
    hasher.i32(ratio.den);
  }
}

namespace {

void hash_basis(StableHasher& hasher, const core::FiniteBasis& basis) {
  hasher.id(basis.space.ulid);
  hasher.u32(basis.extent);
  hasher.u8(basis.dual ? 1 : 0);
  hasher.u64(basis.second ? 1 : 0);
  if (basis.second) {
    hasher.id(basis.second->space.ulid);
    hasher.u32(basis.second->extent);
  }
}

}  // namespace

void hash_value_type(StableHasher& hasher, const core::ValueType& type) {
  namespace m = core::meaning;
  hasher.u64(static_cast<std::uint64_t>(type.scalar_domain));
  hash_dimension(hasher, type.dimension);
  hasher.u64(type.shape.extents.size());
  for (const std::uint32_t extent : type.shape.extents) hasher.u32(extent);
  hasher.u64(static_cast<std::uint64_t>(type.frame));
  hasher.u64(type.array_rank);
  hasher.u64(type.meaning.index());
  if (const auto* e = std::get_if<m::Enum>(&type.meaning)) {
    hasher.id(e->definition.ulid);
    hasher.u32(e->members);
  } else if (const auto* c = std::get_if<m::Coordinates>(&type.meaning)) {
    hash_basis(hasher, c->basis);
  } else if (const auto* n = std::get_if<m::Counts>(&type.meaning)) {
    hash_basis(hasher, n->basis);
  } else if (const auto* l = std::get_if<m::LinearMap>(&type.meaning)) {
    hash_basis(hasher, l->source);
    hash_basis(hasher, l->target);
  } else if (const auto* i = std::get_if<m::Index>(&type.meaning)) {
    hasher.id(i->set.ulid);
    hasher.u32(i->extent);
  }
}

// ---- texts --------------------------------------------------------------------

namespace {

constexpr std::array<std::string_view, core::kBaseDimensionCount> kExponentNames = {
    "mass", "length", "time", "current", "temperature", "amount", "luminous_intensity"};

}  // namespace

std::string dimension_repr(const core::DimExponents& dimension) {
  std::string text = "Dimension(";
  for (std::size_t i = 0; i < core::kBaseDimensionCount; ++i) {
    if (i > 0) text += ", ";
    text += kExponentNames[i];
    text += '=';
    const core::DimRatio ratio = dimension.values[i];
    if (ratio.den == 1) {
      text += std::to_string(ratio.num);
    } else {
      text += "Fraction(" + std::to_string(ratio.num) + ", " + std::to_string(ratio.den) + ")";
    }
  }
  text += ')';
  return text;
}

std::string_view scalar_domain_text(core::ScalarDomain domain) {
  switch (domain) {
    case core::ScalarDomain::Boolean:
      return "boolean";
    case core::ScalarDomain::Enum:
      return "enum";
    case core::ScalarDomain::Integer:
      return "integer";
    case core::ScalarDomain::Real:
      return "real";
    case core::ScalarDomain::Complex:
      return "complex";
  }
  return "real";
}

std::string_view frame_text(core::ValueFrame frame) {
  return frame == core::ValueFrame::SpatialCartesian ? "spatial_cartesian" : "invariant";
}

std::string value_type_repr(const core::ValueType& type) {
  std::string text = "ValueType(domain=";
  text += scalar_domain_text(type.scalar_domain);
  text += ", dimension=[";
  for (std::size_t i = 0; i < core::kBaseDimensionCount; ++i) {
    if (i > 0) text += ", ";
    const core::DimRatio ratio = type.dimension.values[i];
    text += "(" + std::to_string(ratio.num) + ", " + std::to_string(ratio.den) + ")";
  }
  text += "], shape=[";
  for (std::size_t i = 0; i < type.shape.extents.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(type.shape.extents[i]);
  }
  text += "], array_rank=" + std::to_string(type.array_rank) + ", frame=";
  text += frame_text(type.frame);
  text += ')';
  return text;
}

// ---- shared conversions ---------------------------------------------------------

bool value_type_eq(const core::ValueType& a, const core::ValueType& b) {
  return core::value_types_equal(a, b);
}

PyError value_type_error(core::ValueTypeError error) {
  return PyError(PyExc_ValueError, std::string(core::value_type_error_text(error)));
}

PyResult<std::uint32_t> type_extent_from_py(PyObject* value) {
  if (!PyLong_Check(value) || PyBool_Check(value)) {
    return py_fail(PyExc_TypeError, "type extent must be an integer");
  }
  int overflow = 0;
  const long long n = PyLong_AsLongLongAndOverflow(value, &overflow);
  if (n == -1 && PyErr_Occurred()) return py_fetch();
  if (overflow != 0 || n < 0 || n > std::numeric_limits<std::uint32_t>::max()) {
    return py_fail(PyExc_OverflowError, "type extent must be in 0..4294967295");
  }
  return static_cast<std::uint32_t>(n);
}

PyResult<void> require_invariant_scalar(const core::ValueType& scalar) {
  if (!scalar.shape.extents.empty() || scalar.array_rank != 0 ||
      scalar.frame != core::ValueFrame::Invariant) {
    return py_fail(PyExc_ValueError, "finite components require an invariant scalar type");
  }
  return {};
}

PyResult<core::ValueType> spatial_value_type(const core::ValueType& scalar,
                                             std::vector<std::uint32_t> extents) {
  if (!scalar.shape.extents.empty()) {
    return py_fail(PyExc_ValueError, "spatial components require a scalar type");
  }
  for (std::size_t i = 0; i < extents.size(); ++i) {
    if (extents[i] == 0) {
      return py_fail(PyExc_ValueError,
                     "value-shape extent at axis " + std::to_string(i) + " must be positive");
    }
  }
  auto made =
      core::new_value_type(scalar.scalar_domain, scalar.dimension, std::move(extents), true);
  if (!made) return std::unexpected(value_type_error(made.error()));
  return std::move(*made);
}

// ---- accessors ------------------------------------------------------------------

namespace {

template <class T>
const T* native_of(PyClass& cls, PyObject* object) {
  auto type = cls.type();
  if (!type) {
    PyErr_Clear();
    return nullptr;
  }
  if (Py_TYPE(object) != *type) return nullptr;
  return &unbox<T>(object);
}

std::unexpected<PyError> class_mismatch(std::string_view expected, PyObject* value,
                                        std::string_view parameter) {
  return std::unexpected(with_parameter_note(
      PyError(PyExc_TypeError, "`" + std::string(parameter) + "` must be a " +
                                   std::string(expected) + ", not " + Py_TYPE(value)->tp_name),
      parameter));
}

}  // namespace

const core::DimExponents* dimension_of(PyObject* object) {
  return native_of<core::DimExponents>(dimension_class(), object);
}

const core::ValueType* value_type_of(PyObject* object) {
  return native_of<core::ValueType>(value_type_class(), object);
}

PyResult<const core::ValueType*> value_type_argument(PyObject* value, std::string_view parameter) {
  if (const core::ValueType* type = value_type_of(value)) return type;
  return class_mismatch("ValueType", value, parameter);
}

PyResult<core::DimExponents> optional_dimension_argument(PyObject* value,
                                                         std::string_view parameter) {
  if (value == nullptr || value == Py_None) return core::DimExponents::dimensionless();
  if (const core::DimExponents* dimension = dimension_of(value)) return *dimension;
  return class_mismatch("Dimension", value, parameter);
}

PyResult<Ref> new_py_dimension(const core::DimExponents& dimension) {
  return box(dimension_class(), dimension);
}

PyResult<Ref> new_py_value_type(core::ValueType type) {
  return box(value_type_class(), std::move(type));
}

PyResult<Ref> spatial_regularity_to_py(lang::SpatialRegularity regularity) {
  PyClass* cls = find_enumeration("SpatialRegularity");
  if (cls == nullptr) return py_fail(PyExc_SystemError, "SpatialRegularity is not registered");
  return cls->member(static_cast<std::uint8_t>(regularity));
}

// ---- Dimension ------------------------------------------------------------------

namespace {

constexpr KeywordParam kDimensionKeywords[] = {{"mass"},
                                               {"length"},
                                               {"time"},
                                               {"current"},
                                               {"temperature"},
                                               {"amount"},
                                               {"luminous_intensity"}};
const Signature kDimensionSignature = {
    .owner = "Dimension",
    .name = "__new__",
    .keyword_only = kDimensionKeywords,
};

PyObject* dimension_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, core::kBaseDimensionCount> slots{};
    Matched matched{slots, {}};
    ZT_TRY_PY_VOID(match_call(kDimensionSignature, args, kwargs, matched));
    std::array<std::array<std::int32_t, 2>, core::kBaseDimensionCount> ratios{};
    for (std::size_t i = 0; i < core::kBaseDimensionCount; ++i) {
      ratios[i] = {0, 1};
      if (slots[i] == nullptr) continue;
      ZT_TRY_PY(ratio, convert_parameter(dimension_exponent_from_py(slots[i]), kExponentNames[i]));
      ratios[i] = {ratio.num, ratio.den};
    }
    const auto dimension = core::dim_exponents_from_ratios(ratios);
    if (!dimension) return py_fail(PyExc_ValueError, "invalid rational dimension exponents");
    return new_py_dimension(*dimension);
  });
}

PyObject* dimension_exponents(PyObject* self, void*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    return dimension_to_fractions(unbox<core::DimExponents>(self));
  });
}

PyObject* dimension_repr_slot(PyObject* self) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    return make_str(dimension_repr(unbox<core::DimExponents>(self)));
  });
}

// A foreign operand is simply unequal: no reflected comparison is tried.
PyObject* dimension_richcompare(PyObject* self, PyObject* other, int op) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    if (op != Py_EQ && op != Py_NE) return Ref::borrow(Py_NotImplemented);
    const core::DimExponents* right = dimension_of(other);
    const bool equal = right != nullptr && unbox<core::DimExponents>(self) == *right;
    return Ref::borrow((equal == (op == Py_EQ)) ? Py_True : Py_False);
  });
}

Py_hash_t dimension_hash(PyObject* self) noexcept {
  return run_entry(
      [self]() -> PyResult<Py_hash_t> {
        StableHasher hasher;
        hash_dimension(hasher, unbox<core::DimExponents>(self));
        return hasher.finish_signed();
      },
      [](Py_hash_t h) { return h; }, static_cast<Py_hash_t>(-1));
}

#include <python_catalogue/classes/Dimension.inc>

const PyType_Slot dimension_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<core::DimExponents>)},
    {Py_tp_new, reinterpret_cast<void*>(dimension_new)},
    {Py_tp_repr, reinterpret_cast<void*>(dimension_repr_slot)},
    {Py_tp_richcompare, reinterpret_cast<void*>(dimension_richcompare)},
    {Py_tp_hash, reinterpret_cast<void*>(dimension_hash)},
    {Py_tp_getset, dimension_getset},
    {0, nullptr},
};

// ---- ValueType ------------------------------------------------------------------

using core::ValueType;

PyObject* type_scalar_domain(PyObject* self, void*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    return make_str(scalar_domain_text(unbox<ValueType>(self).scalar_domain));
  });
}

PyObject* type_dimension(PyObject* self, void*) noexcept {
  return enter_object(
      [self]() -> PyResult<Ref> { return new_py_dimension(unbox<ValueType>(self).dimension); });
}

PyObject* type_shape(PyObject* self, void*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    const auto& extents = unbox<ValueType>(self).shape.extents;
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(extents.size())));
    if (!list) return py_fetch();
    for (std::size_t i = 0; i < extents.size(); ++i) {
      PyObject* item = PyLong_FromUnsignedLong(extents[i]);
      if (item == nullptr) return py_fetch();
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
    }
    return list;
  });
}

PyObject* type_array_rank(PyObject* self, void*) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    PyObject* rank = PyLong_FromSize_t(unbox<ValueType>(self).array_rank);
    if (rank == nullptr) return py_fetch();
    return Ref::steal(rank);
  });
}

PyObject* type_frame(PyObject* self, void*) noexcept {
  return enter_object(
      [self]() -> PyResult<Ref> { return make_str(frame_text(unbox<ValueType>(self).frame)); });
}

PyObject* type_repr_slot(PyObject* self) noexcept {
  return enter_object(
      [self]() -> PyResult<Ref> { return make_str(value_type_repr(unbox<ValueType>(self))); });
}

Py_hash_t type_hash(PyObject* self) noexcept {
  return run_entry(
      [self]() -> PyResult<Py_hash_t> {
        StableHasher hasher;
        hash_value_type(hasher, unbox<ValueType>(self));
        return hasher.finish_signed();
      },
      [](Py_hash_t h) { return h; }, static_cast<Py_hash_t>(-1));
}

// ---- static constructors --------------------------------------------------------

constexpr std::string_view kOwner = "ValueType";

PyResult<Ref> wrap_type(PyResult<ValueType> made) {
  if (!made) return std::unexpected(std::move(made.error()));
  return new_py_value_type(std::move(*made));
}

PyResult<ValueType> checked_type(core::ValueTypeResult<ValueType> made) {
  if (!made) return std::unexpected(value_type_error(made.error()));
  return std::move(*made);
}

PyResult<std::uint32_t> extent_argument(PyObject* value) {
  return convert_parameter(type_extent_from_py(value), "extent");
}

#define ZT_VALUE_TYPE(fn, method)                                                           \
  PyObject* fn(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept { \
    return call_method(method, args, nargs, kw, build_##fn, wrap_type);                     \
  }

const Method<0> kBoolean{kOwner, "boolean", {}};
PyResult<ValueType> build_boolean(std::array<PyObject*, 0>&) {
  return core::plain_boolean_type();
}
ZT_VALUE_TYPE(boolean, kBoolean)

const Method<0> kInteger{kOwner, "integer", {}};
PyResult<ValueType> build_integer(std::array<PyObject*, 0>&) {
  return core::plain_integer_type();
}
ZT_VALUE_TYPE(integer, kInteger)

PyResult<ValueType> plain_with_dimension(core::ScalarDomain domain, PyObject* dimension) {
  ZT_TRY_PY(exponents, optional_dimension_argument(dimension, "dimension"));
  return checked_type(core::new_value_type(domain, exponents, {}, false));
}

const Method<1> kReal{kOwner, "real", {"dimension"}, 0};
PyResult<ValueType> build_real(std::array<PyObject*, 1>& s) {
  return plain_with_dimension(core::ScalarDomain::Real, s[0]);
}
ZT_VALUE_TYPE(real, kReal)

const Method<1> kComplex{kOwner, "complex", {"dimension"}, 0};
PyResult<ValueType> build_complex(std::array<PyObject*, 1>& s) {
  return plain_with_dimension(core::ScalarDomain::Complex, s[0]);
}
ZT_VALUE_TYPE(complex, kComplex)

const Method<2> kVector{kOwner, "vector", {"scalar", "extent"}};
PyResult<ValueType> build_vector(std::array<PyObject*, 2>& s) {
  ZT_TRY_PY(scalar, value_type_argument(s[0], "scalar"));
  ZT_TRY_PY(extent, extent_argument(s[1]));
  return spatial_value_type(*scalar, {extent});
}
ZT_VALUE_TYPE(vector, kVector)

const Method<2> kArray{kOwner, "array", {"element", "extent"}};
PyResult<ValueType> build_array(std::array<PyObject*, 2>& s) {
  ZT_TRY_PY(element, value_type_argument(s[0], "element"));
  ZT_TRY_PY(extent, extent_argument(s[1]));
  return checked_type(core::array_value_type(*element, extent));
}
ZT_VALUE_TYPE(array, kArray)

constexpr std::string_view kTensorPositional[] = {"scalar"};
const Signature kTensorSignature = {
    .owner = kOwner,
    .name = "tensor",
    .positional = kTensorPositional,
    .required_positional = 1,
    .variadic = true,
};

PyObject* tensor(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 1> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_fastcall(kTensorSignature, args, nargs, kw, matched));
    ZT_TRY_PY(scalar, value_type_argument(s[0], "scalar"));
    const Py_ssize_t count = matched.rest ? PyTuple_GET_SIZE(matched.rest.get()) : 0;
    if (count < 2) return py_fail(PyExc_ValueError, "tensor requires at least two spatial axes");
    std::vector<std::uint32_t> extents;
    extents.reserve(static_cast<std::size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
      // Variadic extents carry no parameter note.
      ZT_TRY_PY(extent, type_extent_from_py(PyTuple_GET_ITEM(matched.rest.get(), i)));
      extents.push_back(extent);
    }
    return wrap_type(spatial_value_type(*scalar, std::move(extents)));
  });
}

const Method<1> kCounts{kOwner, "counts", {"space"}};
PyResult<ValueType> build_counts(std::array<PyObject*, 1>& s) {
  ZT_TRY_PY(space, finite_space_argument(s[0], "space"));
  if ((*space)->declaration.factors) {
    return std::unexpected(value_type_error(core::ValueTypeError::FiniteSpaceType));
  }
  const core::FiniteBasis basis = finite_space_object_basis(**space);
  return checked_type(core::counts_value_type(basis.space, basis.extent));
}
ZT_VALUE_TYPE(counts, kCounts)

const Method<1> kIndex{kOwner, "index", {"set"}};
PyResult<ValueType> build_index(std::array<PyObject*, 1>& s) {
  ZT_TRY_PY(set, index_set_argument(s[0], "set"));
  return checked_type(schema::index_set_value_type({core::IndexSetId{set->identity}, set->extent}));
}
ZT_VALUE_TYPE(index, kIndex)

#undef ZT_VALUE_TYPE

// The basis of a space argument, its dual flag inverted when asked: the
// bases of finite spaces are primal, so the flag then marks a dual basis.
PyResult<core::FiniteBasis> basis_argument(PyObject* value, std::string_view parameter) {
  ZT_TRY_PY(space, finite_space_argument(value, parameter));
  return finite_space_object_basis(**space);
}

PyResult<bool> flag_argument(PyObject* value, std::string_view parameter) {
  if (value == nullptr) return false;
  return convert_parameter(bool_argument(value, parameter), parameter);
}

constexpr std::string_view kCoordinatesPositional[] = {"scalar", "space"};
constexpr KeywordParam kCoordinatesKeywords[] = {{"dual"}};
const Signature kCoordinatesSignature = {
    .owner = kOwner,
    .name = "coordinates",
    .positional = kCoordinatesPositional,
    .required_positional = 2,
    .keyword_only = kCoordinatesKeywords,
};

PyObject* coordinates(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 3> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_fastcall(kCoordinatesSignature, args, nargs, kw, matched));
    ZT_TRY_PY(scalar, value_type_argument(s[0], "scalar"));
    ZT_TRY_PY(basis, basis_argument(s[1], "space"));
    ZT_TRY_PY(dual, flag_argument(s[2], "dual"));
    ZT_TRY_PY_VOID(require_invariant_scalar(*scalar));
    if (dual) basis.dual = !basis.dual;
    return wrap_type(checked_type(
        core::coordinates_value_type(basis, scalar->scalar_domain, scalar->dimension)));
  });
}

constexpr std::string_view kLinearMapPositional[] = {"scalar", "source", "target"};
constexpr KeywordParam kLinearMapKeywords[] = {{"source_dual"}, {"target_dual"}};
const Signature kLinearMapSignature = {
    .owner = kOwner,
    .name = "linear_map",
    .positional = kLinearMapPositional,
    .required_positional = 3,
    .keyword_only = kLinearMapKeywords,
};

PyObject* linear_map(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    std::array<PyObject*, 5> s{};
    Matched matched{s, {}};
    ZT_TRY_PY_VOID(match_fastcall(kLinearMapSignature, args, nargs, kw, matched));
    ZT_TRY_PY(scalar, value_type_argument(s[0], "scalar"));
    ZT_TRY_PY(source, basis_argument(s[1], "source"));
    ZT_TRY_PY(target, basis_argument(s[2], "target"));
    ZT_TRY_PY(source_dual, flag_argument(s[3], "source_dual"));
    ZT_TRY_PY(target_dual, flag_argument(s[4], "target_dual"));
    ZT_TRY_PY_VOID(require_invariant_scalar(*scalar));
    if (source_dual) source.dual = !source.dual;
    if (target_dual) target.dual = !target.dual;
    return wrap_type(checked_type(
        core::linear_map_value_type(source, target, scalar->scalar_domain, scalar->dimension)));
  });
}

#include <python_catalogue/classes/ValueType.inc>

const PyType_Slot value_type_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<ValueType>)},
    {Py_tp_repr, reinterpret_cast<void*>(type_repr_slot)},
    {Py_tp_richcompare, reinterpret_cast<void*>(value_richcompare<ValueType>)},
    {Py_tp_hash, reinterpret_cast<void*>(type_hash)},
    {Py_tp_getset, value_type_getset},
    {Py_tp_methods, value_type_methods},
    {0, nullptr},
};

}  // namespace

PyClass& dimension_class() {
  static PyClass cls(dimension_description, sizeof(Boxed<core::DimExponents>), dimension_slots);
  return cls;
}

PyClass& value_type_class() {
  static PyClass cls(value_type_description, sizeof(Boxed<ValueType>), value_type_slots);
  return cls;
}

// ---- quantities of declarations ---------------------------------------------------

namespace {

std::unexpected<PyError> module_refusal(std::string message) {
  return std::unexpected(module_error(std::move(message)));
}

PyResult<void> module_checked(const lang::AstCheck& check) {
  if (!check) return module_refusal(check.error().message);
  return {};
}

}  // namespace

PyResult<lang::AstExpression> field_quantity_expression(const core::ValueType& type) {
  lang::AstResult<lang::AstType> checked = scope_free_source_type(type);
  if (!checked) return module_refusal(checked.error().message);
  if (const auto* named = std::get_if<lang::type_kind::Named>(&checked->kind)) {
    lang::AstExpressionKind kind = lang::expr::Path{named->path};
    if (named->path.segment_count() == 1) kind = lang::expr::Name{named->path.text};
    auto expression = lang::new_checked_expression(std::move(kind), 0, 1);
    if (!expression) return module_refusal(expression.error().message);
    return std::move(*expression);
  }
  const lang::AstExpression* dimension = lang::ast_type_dimension_expression(*checked);
  if (dimension == nullptr) return module_refusal("field quantity needs a physical dimension");
  return *dimension;
}

PyResult<lang::AstQuantityField> connector_quantity(std::string name, const core::ValueType& type) {
  ZT_TRY_PY(expression, field_quantity_expression(type));
  ZT_TRY_PY_VOID(module_checked(lang::validate_ast_expression(expression, 1)));
  ZT_TRY_PY_VOID(module_checked(lang::check_identifier(name, "Connector quantity")));
  return lang::AstQuantityField{std::move(name), std::move(expression)};
}

PyResult<FieldConnectorShape> check_real_field_connector_quantity(const core::ValueType& type) {
  if (type.scalar_domain != core::ScalarDomain::Real || type.array_rank != 0) {
    return module_refusal("field connector quantities require real types");
  }
  return FieldConnectorShape{type.shape.extents, type.frame};
}

PyResult<lang::AstConnector> field_connector_from_input(std::string name, std::string first_name,
                                                        const core::ValueType& first_type,
                                                        std::string second_name,
                                                        const core::ValueType& second_type,
                                                        bool generic, std::uint32_t ordinal) {
  ZT_TRY_PY(first_shape, check_real_field_connector_quantity(first_type));
  ZT_TRY_PY(second_shape, check_real_field_connector_quantity(second_type));
  if (first_shape != second_shape) {
    return module_refusal("field connector quantities require identical shape and frame");
  }
  lang::ConnectorShape shape = lang::connector_shape::Scalar{};
  lang::ConnectorFrame frame = first_shape.frame == core::ValueFrame::SpatialCartesian
                                   ? lang::ConnectorFrame::Spatial
                                   : lang::ConnectorFrame::Invariant;
  if (generic) {
    if (!first_shape.extents.empty()) {
      return module_refusal("generic spatial_vector requires scalar quantity types");
    }
    shape = lang::connector_shape::SpatialVector{};
    frame = lang::ConnectorFrame::Spatial;
  } else if (!first_shape.extents.empty()) {
    shape = lang::connector_shape::Exact{first_shape.extents};
  }
  ZT_TRY_PY(trace, connector_quantity(std::move(first_name), first_type));
  ZT_TRY_PY(flux, connector_quantity(std::move(second_name), second_type));
  lang::connector_quantities::FieldPhysical data{frame, std::move(shape), std::move(trace),
                                                 std::move(flux)};
  const lang::TextRange range = lang::ordinal_range(ordinal);
  auto connector = lang::new_field_connector_declaration(std::move(name), std::move(data),
                                                         range.start, range.end);
  if (!connector) return module_refusal(connector.error().message);
  return std::move(*connector);
}

}  // namespace zentar::python
