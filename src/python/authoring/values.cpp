#include "python/authoring/values.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value_literal_construct.hpp"
#include "lang/ast/decimal.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/native_expression.hpp"
#include "lang/ast/type.hpp"

namespace zentar::python {

namespace {

// Expression bounds of one typed input.
constexpr std::uint32_t kMaxTypedInputDepth = 64;
constexpr std::uint32_t kMaxTypedInputNodes = 4096;
// 2^851 has 257 decimal digits: beyond, no decimal token can hold the value.
constexpr long kMaxDecimalIntegerBits = 851;
// A Fraction whose parts need more bits cannot fit a 256-byte decimal token
// either; the bound keeps the factor stripping below short.
constexpr long kMaxDecimalFractionBits = 4096;

constexpr std::string_view kBooleanValues = "Boolean values require bool, not numeric values";
constexpr std::string_view kEnumValues =
    "enum values require an exact EnumValue, not strings or numbers";
// Component refusals end with the name of the refused value's type.
constexpr std::string_view kIntegerValues = "integer values require exact int components, not ";
constexpr std::string_view kComponents = "value components must be real or complex numbers, not ";
constexpr std::string_view kInexactReal =
    "real components require numbers that a double holds exactly";
constexpr std::string_view kInexactDecimal =
    "numeric operands require numbers that a decimal literal holds exactly";
constexpr std::string_view kNotFinite = "native decimal value must be finite";
constexpr std::string_view kOperand =
    "expected an Expression, Field, Parameter, Observable, or real/complex number";

// The message, then the type name of `value` as the interpreter writes it
// (`str`, `NoneType`, `numpy.float32`).
std::unexpected<PyError> refused_type(std::string_view message, PyObject* value) {
  return py_fail(PyExc_TypeError, std::string(message) + Py_TYPE(value)->tp_name);
}

bool is_bool(PyObject* value) {
  if (PyBool_Check(value)) return true;
  // NumPy's boolean scalars have an integer conversion but are truth values.
  const std::string_view name = Py_TYPE(value)->tp_name;
  return name == "numpy.bool_" || name == "numpy.bool";
}

bool is_int(PyObject* value) {
  return PyLong_Check(value) && !PyBool_Check(value);
}

bool is_list_or_tuple(PyObject* value) {
  return PyList_Check(value) || PyTuple_Check(value);
}

// The attribute of a standard module, e.g. fractions.Fraction.
PyResult<Ref> standard_attribute(const char* module_name, const char* attribute) {
  Ref module = Ref::steal(PyImport_ImportModule(module_name));
  if (!module) return py_fetch();
  Ref value = Ref::steal(PyObject_GetAttrString(module.get(), attribute));
  if (!value) return py_fetch();
  return value;
}

PyResult<bool> is_instance_of(PyObject* value, const char* module_name, const char* cls) {
  auto type = standard_attribute(module_name, cls);
  if (!type) return std::unexpected(std::move(type.error()));
  const int result = PyObject_IsInstance(value, type->get());
  if (result < 0) return py_fetch();
  return result == 1;
}

// The exact integer of a non-bool object that is not an int but converts
// by `__index__` (a NumPy integer scalar), or an empty reference.
PyResult<Ref> index_integer(PyObject* value) {
  if (PyLong_Check(value) || is_bool(value) || !PyIndex_Check(value)) return Ref();
  Ref integer = Ref::steal(PyNumber_Index(value));
  if (!integer) {
    // Arrays offer the conversion and refuse it unless they hold one integer.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) return py_fetch();
    PyErr_Clear();
  }
  return integer;
}

// Does a double hold the int exactly? Too large for a double at all is the
// interpreter's OverflowError.
PyResult<double> exact_double_of_int(PyObject* integer) {
  const double d = PyLong_AsDouble(integer);
  if (d == -1.0 && PyErr_Occurred()) return py_fetch();
  Ref back = Ref::steal(PyLong_FromDouble(d));
  if (!back) return py_fetch();
  const int equal = PyObject_RichCompareBool(back.get(), integer, Py_EQ);
  if (equal < 0) return py_fetch();
  if (equal == 0) return py_fail(PyExc_TypeError, std::string(kInexactReal));
  return d;
}

// A Fraction or Decimal read as the double that holds it exactly: the class
// converts the double back exactly, so equality decides.
PyResult<double> exact_double_of_rational(PyObject* value) {
  const double d = PyFloat_AsDouble(value);
  if (d == -1.0 && PyErr_Occurred()) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return py_fetch();
    PyErr_Clear();
    return py_fail(PyExc_TypeError, std::string(kInexactReal));
  }
  if (!std::isfinite(d)) return d;  // a non-finite Decimal: the constructors refuse it
  Ref as_float = Ref::steal(PyFloat_FromDouble(d));
  if (!as_float) return py_fetch();
  Ref back =
      Ref::steal(PyObject_CallOneArg(reinterpret_cast<PyObject*>(Py_TYPE(value)), as_float.get()));
  if (!back) return py_fetch();
  const int equal = PyObject_RichCompareBool(back.get(), value, Py_EQ);
  if (equal < 0) return py_fetch();
  if (equal == 0) return py_fail(PyExc_TypeError, std::string(kInexactReal));
  return d;
}

PyResult<bool> is_exact_rational(PyObject* value) {
  auto fraction = is_instance_of(value, "fractions", "Fraction");
  if (!fraction || *fraction) return fraction;
  return is_instance_of(value, "decimal", "Decimal");
}

PyResult<std::int64_t> int64_of(PyObject* integer) {
  const long long n = PyLong_AsLongLong(integer);
  if (n == -1 && PyErr_Occurred()) return py_fetch();
  return static_cast<std::int64_t>(n);
}

PyResult<std::int32_t> int32_of(PyObject* integer) {
  const long n = PyLong_AsLong(integer);
  if (n == -1 && PyErr_Occurred()) return py_fetch();
  if (n < std::numeric_limits<std::int32_t>::min() ||
      n > std::numeric_limits<std::int32_t>::max()) {
    return py_fail(PyExc_OverflowError, "Python int too large to convert to C int");
  }
  return static_cast<std::int32_t>(n);
}

std::unexpected<PyError> literal_error(core::ValueLiteralError error) {
  return py_fail(PyExc_ValueError, std::string(core::value_literal_error_text(error)));
}

template <class T>
PyResult<T> from_literal_result(core::LiteralResult<T> result) {
  if (!result) return literal_error(result.error());
  return std::move(*result);
}

// ---- nested component readers -------------------------------------------------

template <class Component, class ReadOne>
PyResult<void> read_nested(PyObject* value, std::span<const std::uint32_t> extents,
                           std::vector<Component>& out, ReadOne& read_one) {
  if (extents.empty()) {
    auto one = read_one(value);
    if (!one) return std::unexpected(std::move(one.error()));
    out.push_back(*one);
    return {};
  }
  if (!is_list_or_tuple(value)) {
    return py_fail(PyExc_ValueError,
                   "value must match every declared shape axis; scalar broadcasting is not "
                   "admitted");
  }
  const Py_ssize_t length = PyObject_Length(value);
  if (length < 0) return py_fetch();
  if (static_cast<std::uint64_t>(length) != extents.front()) {
    return py_fail(PyExc_ValueError, "value shape differs from the complete declared type");
  }
  // A list or tuple subclass may iterate differently from its length: the
  // read keeps to the declared extent either way.
  Ref iterator = Ref::steal(PyObject_GetIter(value));
  if (!iterator) return py_fetch();
  std::uint64_t read = 0;
  while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
    if (read++ == extents.front()) break;
    if (auto ok = read_nested(item.get(), extents.subspan(1), out, read_one); !ok) return ok;
  }
  if (PyErr_Occurred()) return py_fetch();
  if (read != extents.front()) {
    return py_fail(PyExc_ValueError, "value shape differs from the complete declared type");
  }
  return {};
}

PyResult<std::int64_t> integer_component(PyObject* value) {
  if (!is_int(value)) return refused_type(kIntegerValues, value);
  return int64_of(value);
}

PyResult<core::ValueLiteral> integer_literal(PyObject* value, const core::ValueType& type) {
  if (is_list_or_tuple(value)) {
    std::vector<std::int64_t> components;
    auto read = integer_component;
    if (auto ok = read_nested(value, type.extents(), components, read); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    return from_literal_result(core::value_literal_from_integers(type, components));
  }
  auto n = integer_component(value);
  if (!n) return std::unexpected(std::move(n.error()));
  return from_literal_result(core::value_literal_from_integer(type, *n));
}

PyResult<core::ValueLiteral> floating_literal(PyObject* value, const core::ValueType& type) {
  if (is_list_or_tuple(value)) {
    std::vector<core::ComponentPair> components;
    auto read = extract_value_components;
    if (auto ok = read_nested(value, type.extents(), components, read); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    return from_literal_result(core::value_literal_from_components(type, components));
  }
  auto pair = extract_value_components(value);
  if (!pair) return std::unexpected(std::move(pair.error()));
  if (pair->second != 0.0 || std::isnan(pair->second)) {
    return from_literal_result(core::value_literal_from_complex(type, *pair));
  }
  return from_literal_result(core::value_literal_from_real(type, pair->first));
}

// ---- values back to Python ----------------------------------------------------

template <class Element>
PyResult<Ref> nest(std::span<const std::uint32_t> extents, std::uint64_t& next,
                   const Element& element) {
  if (extents.empty()) return element(next++);
  Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(extents.front())));
  if (!tuple) return py_fetch();
  for (std::uint32_t i = 0; i < extents.front(); ++i) {
    auto item = nest(extents.subspan(1), next, element);
    if (!item) return item;
    PyTuple_SET_ITEM(tuple.get(), i, item->release());
  }
  return tuple;
}

PyResult<Ref> steal_or_fetch(PyObject* object) {
  if (object == nullptr) return py_fetch();
  return Ref::steal(object);
}

// ---- numeric operands ---------------------------------------------------------

lang::NativeExpression number_leaf(lang::DecimalLiteral value) {
  return lang::native_leaf_expression(
      lang::make_expression(lang::expr::Number{std::move(value)}, lang::TextRange{0, 1}));
}

PyResult<lang::NativeExpression> decimal_text_leaf(std::string_view text) {
  auto decimal = lang::parse_exact_decimal(text);
  if (!decimal) {
    return py_fail(PyExc_ValueError, std::string(lang::decimal_error_text(decimal.error())));
  }
  return number_leaf(std::move(*decimal));
}

// The shortest round-trip decimal of the double; a non-finite value and one
// whose text passes the token limit are refused with the decimal's own text.
PyResult<lang::NativeExpression> double_leaf(double value) {
  auto decimal = lang::decimal_from_f64(value);
  if (!decimal) {
    return py_fail(PyExc_ValueError, std::string(lang::decimal_error_text(decimal.error())));
  }
  return number_leaf(std::move(*decimal));
}

PyResult<std::string> str_of(PyObject* value) {
  Ref text = Ref::steal(PyObject_Str(value));
  if (!text) return py_fetch();
  Py_ssize_t size = 0;
  const char* bytes = PyUnicode_AsUTF8AndSize(text.get(), &size);
  if (bytes == nullptr) return py_fetch();
  return std::string(bytes, static_cast<std::size_t>(size));
}

PyResult<long> bit_length(PyObject* integer) {
  Ref bits = Ref::steal(PyObject_CallMethod(integer, "bit_length", nullptr));
  if (!bits) return py_fetch();
  const long count = PyLong_AsLong(bits.get());
  if (count == -1 && PyErr_Occurred()) return py_fetch();
  return count;
}

// An int by its decimal text, never through a double.
PyResult<lang::NativeExpression> integer_leaf(PyObject* integer) {
  auto count = bit_length(integer);
  if (!count) return std::unexpected(std::move(count.error()));
  if (*count > kMaxDecimalIntegerBits) {
    return py_fail(PyExc_ValueError, "numeric literal exceeds the 256-byte decimal limit");
  }
  auto text = str_of(integer);
  if (!text) return std::unexpected(std::move(text.error()));
  return decimal_text_leaf(*text);
}

// Strips every factor `prime` of `*value` in place and counts them.
PyResult<long> strip_factor(Ref& value, long prime) {
  Ref divisor = Ref::steal(PyLong_FromLong(prime));
  if (!divisor) return py_fetch();
  long count = 0;
  while (true) {
    Ref pair = Ref::steal(PyNumber_Divmod(value.get(), divisor.get()));
    if (!pair) return py_fetch();
    const int zero = PyObject_Not(PyTuple_GET_ITEM(pair.get(), 1));
    if (zero < 0) return py_fetch();
    if (zero == 0) return count;
    value = Ref::borrow(PyTuple_GET_ITEM(pair.get(), 0));
    ++count;
  }
}

// A Fraction is a finite decimal exactly when its reduced denominator has no
// prime factor other than 2 and 5: numerator * 2^(k-a) * 5^(k-b) * 10^-k.
PyResult<lang::NativeExpression> fraction_leaf(PyObject* fraction) {
  Ref numerator = Ref::steal(PyObject_GetAttrString(fraction, "numerator"));
  if (!numerator) return py_fetch();
  Ref denominator = Ref::steal(PyObject_GetAttrString(fraction, "denominator"));
  if (!denominator) return py_fetch();
  for (PyObject* part : {numerator.get(), denominator.get()}) {
    auto bits = bit_length(part);
    if (!bits) return std::unexpected(std::move(bits.error()));
    if (*bits > kMaxDecimalFractionBits) {
      return py_fail(PyExc_ValueError, "numeric literal exceeds the 256-byte decimal limit");
    }
  }
  Ref rest = denominator;
  auto twos = strip_factor(rest, 2);
  if (!twos) return std::unexpected(std::move(twos.error()));
  auto fives = strip_factor(rest, 5);
  if (!fives) return std::unexpected(std::move(fives.error()));
  const long one = PyLong_AsLong(rest.get());
  if (one == -1 && PyErr_Occurred()) PyErr_Clear();
  if (one != 1) return py_fail(PyExc_TypeError, std::string(kInexactDecimal));
  const long k = std::max(*twos, *fives);
  Ref scale = Ref::steal(PyLong_FromLong(1));
  for (auto [prime, missing] : {std::pair{2L, k - *twos}, std::pair{5L, k - *fives}}) {
    Ref factor = Ref::steal(PyLong_FromLong(prime));
    Ref exponent = Ref::steal(PyLong_FromLong(missing));
    if (!factor || !exponent) return py_fetch();
    Ref power = Ref::steal(PyNumber_Power(factor.get(), exponent.get(), Py_None));
    if (!power) return py_fetch();
    scale = Ref::steal(PyNumber_Multiply(scale.get(), power.get()));
    if (!scale) return py_fetch();
  }
  Ref scaled = Ref::steal(PyNumber_Multiply(numerator.get(), scale.get()));
  if (!scaled) return py_fetch();
  auto digits = str_of(scaled.get());
  if (!digits) return std::unexpected(std::move(digits.error()));
  return decimal_text_leaf(*digits + "e-" + std::to_string(k));
}

// A finite Decimal is a decimal literal by its own text.
PyResult<lang::NativeExpression> decimal_leaf(PyObject* decimal) {
  Ref finite = Ref::steal(PyObject_CallMethod(decimal, "is_finite", nullptr));
  if (!finite) return py_fetch();
  const int truth = PyObject_IsTrue(finite.get());
  if (truth < 0) return py_fetch();
  if (truth == 0) return py_fail(PyExc_ValueError, std::string(kNotFinite));
  auto text = str_of(decimal);
  if (!text) return std::unexpected(std::move(text.error()));
  return decimal_text_leaf(*text);
}

PyResult<lang::NativeExpression> complex_leaf(const core::ComponentPair& pair) {
  return lang::native_complex_literal(pair.first, pair.second);
}

PyResult<lang::NativeExpression> boolean_leaf(bool value) {
  return lang::native_leaf_expression(
      lang::make_expression(lang::expr::Boolean{value}, lang::TextRange{0, 1}));
}

// An integer with `__index__`, a Fraction or a Decimal as the decimal literal
// of its exact value; empty for any other value.
PyResult<std::optional<lang::NativeExpression>> exact_number_leaf(PyObject* value) {
  using Leaf = std::optional<lang::NativeExpression>;
  auto wrap = [](PyResult<lang::NativeExpression> leaf) -> PyResult<Leaf> {
    if (!leaf) return std::unexpected(std::move(leaf.error()));
    return Leaf(std::move(*leaf));
  };
  if (is_bool(value)) return Leaf();
  auto integer = index_integer(value);
  if (!integer) return std::unexpected(std::move(integer.error()));
  if (*integer) return wrap(integer_leaf(integer->get()));
  auto fraction = is_instance_of(value, "fractions", "Fraction");
  if (!fraction) return std::unexpected(std::move(fraction.error()));
  if (*fraction) return wrap(fraction_leaf(value));
  auto decimal = is_instance_of(value, "decimal", "Decimal");
  if (!decimal) return std::unexpected(std::move(decimal.error()));
  if (*decimal) return wrap(decimal_leaf(value));
  return Leaf();
}

}  // namespace

// ---- value literals -----------------------------------------------------------

PyResult<core::ValueLiteral> value_literal_from_py(PyObject* value, const core::ValueType& type,
                                                   EnumLiteralReader read_enum) {
  if (auto message = lang::source_type_limit_message(type)) {
    return py_fail(PyExc_ValueError, std::move(*message));
  }
  switch (type.scalar_domain) {
    case core::ScalarDomain::Boolean: {
      if (!PyBool_Check(value)) return py_fail(PyExc_TypeError, std::string(kBooleanValues));
      // Only the plain Boolean type is admitted by the value types.
      if (!(type == core::plain_boolean_type())) {
        return literal_error(core::ValueLiteralError::ScalarDomain);
      }
      return core::value_literal_from_boolean(value == Py_True);
    }
    case core::ScalarDomain::Enum: {
      const core::ValueLiteral* literal = read_enum != nullptr ? read_enum(value) : nullptr;
      if (literal == nullptr) return py_fail(PyExc_TypeError, std::string(kEnumValues));
      if (!(literal->value_type == type)) {
        return py_fail(PyExc_ValueError, "enum value belongs to a different nominal type");
      }
      return *literal;
    }
    case core::ScalarDomain::Integer:
      return integer_literal(value, type);
    case core::ScalarDomain::Real:
    case core::ScalarDomain::Complex:
      return floating_literal(value, type);
  }
  return literal_error(core::ValueLiteralError::ScalarDomain);
}

PyResult<core::ComponentPair> extract_value_components(PyObject* value) {
  if (PyComplex_Check(value)) {
    return core::ComponentPair{PyComplex_RealAsDouble(value), PyComplex_ImagAsDouble(value)};
  }
  if (is_bool(value)) return refused_type(kComponents, value);
  if (PyFloat_Check(value)) return core::ComponentPair{PyFloat_AsDouble(value), 0.0};
  if (is_int(value)) {
    auto d = exact_double_of_int(value);
    if (!d) return std::unexpected(std::move(d.error()));
    return core::ComponentPair{*d, 0.0};
  }
  auto integer = index_integer(value);
  if (!integer) return std::unexpected(std::move(integer.error()));
  if (*integer) {
    auto d = exact_double_of_int(integer->get());
    if (!d) return std::unexpected(std::move(d.error()));
    return core::ComponentPair{*d, 0.0};
  }
  auto rational = is_exact_rational(value);
  if (!rational) return std::unexpected(std::move(rational.error()));
  if (*rational) {
    auto d = exact_double_of_rational(value);
    if (!d) return std::unexpected(std::move(d.error()));
    return core::ComponentPair{*d, 0.0};
  }
  return refused_type(kComponents, value);
}

PyResult<Ref> value_literal_to_py(const core::ValueLiteral& literal, EnumLiteralWriter write_enum) {
  const core::ValueType& type = literal.value_type;
  if (auto message = lang::source_type_limit_message(type)) {
    return py_fail(PyExc_ValueError, std::move(*message));
  }
  std::uint64_t next = 0;
  switch (type.scalar_domain) {
    case core::ScalarDomain::Boolean: {
      const auto* truth = std::get_if<core::payload::Boolean>(&literal.payload);
      return Ref::borrow(truth != nullptr && truth->value ? Py_True : Py_False);
    }
    case core::ScalarDomain::Enum:
      if (write_enum == nullptr) {
        return py_fail(PyExc_TypeError, "enum literals need the EnumValue class");
      }
      return write_enum(literal);
    case core::ScalarDomain::Integer: {
      auto components = core::literal_integer_components(literal);
      if (!components) return literal_error(core::ValueLiteralError::ScalarDomain);
      return nest(type.extents(), next, [&](std::uint64_t i) {
        return steal_or_fetch(PyLong_FromLongLong((*components)[i]));
      });
    }
    case core::ScalarDomain::Real:
    case core::ScalarDomain::Complex: {
      auto components = core::literal_floating_components(literal);
      if (!components) return literal_error(core::ValueLiteralError::ScalarDomain);
      const bool complex = type.scalar_domain == core::ScalarDomain::Complex;
      return nest(type.extents(), next, [&](std::uint64_t i) {
        const core::ComponentPair pair = (*components)[i];
        return steal_or_fetch(complex ? PyComplex_FromDoubles(pair.first, pair.second)
                                      : PyFloat_FromDouble(pair.first));
      });
    }
  }
  return literal_error(core::ValueLiteralError::ScalarDomain);
}

// ---- dimensions ---------------------------------------------------------------

PyResult<core::DimRatio> dimension_exponent_from_py(PyObject* value) {
  core::DimRatio ratio;
  if (is_int(value)) {
    auto n = int32_of(value);
    if (!n) return std::unexpected(std::move(n.error()));
    ratio = {*n, 1};
  } else {
    auto fraction = is_instance_of(value, "fractions", "Fraction");
    if (!fraction) return std::unexpected(std::move(fraction.error()));
    if (!*fraction) {
      return py_fail(PyExc_TypeError, "dimension exponent must be an int or fractions.Fraction");
    }
    std::int32_t parts[2] = {0, 0};
    const char* names[2] = {"numerator", "denominator"};
    for (int i = 0; i < 2; ++i) {
      Ref part = Ref::steal(PyObject_GetAttrString(value, names[i]));
      if (!part) return py_fetch();
      auto n = int32_of(part.get());
      if (!n) return std::unexpected(std::move(n.error()));
      parts[i] = *n;
    }
    ratio = {parts[0], parts[1]};
  }
  if (ratio.den <= 0 || ratio.num == std::numeric_limits<std::int32_t>::min()) {
    return py_fail(PyExc_ValueError,
                   "dimension exponents require magnitudes at most 2147483647 and positive "
                   "denominators");
  }
  return ratio;
}

PyResult<Ref> dimension_to_fractions(const core::DimExponents& dimension) {
  auto fraction = standard_attribute("fractions", "Fraction");
  if (!fraction) return fraction;
  Ref tuple = Ref::steal(PyTuple_New(core::kBaseDimensionCount));
  if (!tuple) return py_fetch();
  for (std::size_t i = 0; i < core::kBaseDimensionCount; ++i) {
    const core::DimRatio ratio = dimension.values[i];
    Ref made = Ref::steal(PyObject_CallFunction(
        fraction->get(), "(ii)", static_cast<int>(ratio.num), static_cast<int>(ratio.den)));
    if (!made) return py_fetch();
    PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), made.release());
  }
  return tuple;
}

// ---- expression operands ------------------------------------------------------

PyResult<lang::NativeExpression> number_operand_from_py(PyObject* value) {
  if (PyComplex_Check(value)) {
    return complex_leaf({PyComplex_RealAsDouble(value), PyComplex_ImagAsDouble(value)});
  }
  if (PyBool_Check(value)) return boolean_leaf(value == Py_True);
  if (is_int(value)) return integer_leaf(value);
  // Integers never pass through a double, and a Fraction or Decimal keeps its
  // exact value or is refused; only floats take the float protocol.
  auto exact = exact_number_leaf(value);
  if (!exact) return std::unexpected(std::move(exact.error()));
  if (*exact) return std::move(**exact);
  const double d = PyFloat_AsDouble(value);
  if (d == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    return py_fail(PyExc_TypeError, std::string(kOperand));
  }
  return double_leaf(d);
}

PyResult<lang::NativeExpression> typed_input_expression(PyObject* value, std::uint32_t depth,
                                                        std::uint32_t& counter) {
  ++counter;
  if (depth > kMaxTypedInputDepth || counter > kMaxTypedInputNodes) {
    return py_fail(PyExc_ValueError, "typed input exceeds expression depth or node bounds");
  }
  if (is_list_or_tuple(value)) {
    const Py_ssize_t length = PyObject_Length(value);
    if (length < 0) return py_fetch();
    if (length == 0) return py_fail(PyExc_ValueError, "channel arrays must be nonempty");
    std::vector<lang::NativeExpression> items;
    Ref iterator = Ref::steal(PyObject_GetIter(value));
    if (!iterator) return py_fetch();
    std::uint64_t nodes = 1;
    const std::string* carried = nullptr;
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
      auto converted = typed_input_expression(item.get(), depth + 1, counter);
      if (!converted) return converted;
      items.push_back(std::move(*converted));
      if (carried == nullptr) carried = items.back().error();
      nodes += items.back().node_count;
    }
    if (PyErr_Occurred()) return py_fetch();
    if (carried != nullptr) return lang::native_error_expression(*carried);
    // Depth and node bounds above keep the sum far below the shared limit;
    // the test stays so that the limit is the array's own.
    if (nodes > lang::kMaxExpressionNodes) {
      return lang::native_error_expression("native array exceeds the shared AST node limit");
    }
    return lang::native_array(std::move(items));
  }
  if (PyBool_Check(value)) return boolean_leaf(value == Py_True);
  if (is_int(value)) return integer_leaf(value);
  auto exact = exact_number_leaf(value);
  if (!exact) return std::unexpected(std::move(exact.error()));
  if (*exact) return std::move(**exact);
  auto pair = extract_value_components(value);
  if (!pair) return std::unexpected(std::move(pair.error()));
  if (!std::isfinite(pair->first) || !std::isfinite(pair->second)) {
    return py_fail(PyExc_ValueError, "typed input components must be finite");
  }
  if (PyComplex_Check(value)) return complex_leaf(*pair);
  return double_leaf(pair->first);
}

}  // namespace zentar::python
