#pragma once
// The Python classes `Dimension` and `ValueType`: immutable checked views of
// the core `DimExponents` and `ValueType`. Every core value type, dimension
// or field regularity reaches Python through the wrappers below; the
// conversions other authoring classes share (extents, invariant scalars,
// spatial types, refusal texts) and the process-stable hash live here too.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dimension.hpp"
#include "core/ulid.hpp"
#include "core/value_type.hpp"
#include "lang/ast/component_items.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/port.hpp"
#include "python/kit/py.hpp"
#include "python/kit/stable_hash.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

// ---- stable hashing ---------------------------------------------------------

// The count 7 as 64 bits, then each numerator and denominator as 32 bits.
void hash_dimension(StableHasher& hasher, const core::DimExponents& dimension);
// Every member of the type in declaration order, meaning with its payload.
void hash_value_type(StableHasher& hasher, const core::ValueType& type);

// ---- the classes --------------------------------------------------------------

PyClass& dimension_class();
PyClass& value_type_class();

// A new `Dimension` holding the exponents.
PyResult<Ref> new_py_dimension(const core::DimExponents& dimension);
// A new `ValueType` holding the type; fails only when allocation fails.
PyResult<Ref> new_py_value_type(core::ValueType type);
// The shared `SpatialRegularity` member of that variant (a new reference).
PyResult<Ref> spatial_regularity_to_py(lang::SpatialRegularity regularity);

// The native value of a `Dimension` / `ValueType` object, or null when the
// object is not one.
const core::DimExponents* dimension_of(PyObject* object);
const core::ValueType* value_type_of(PyObject* object);

// A `ValueType` argument: anything else is a TypeError naming `parameter`.
PyResult<const core::ValueType*> value_type_argument(PyObject* value, std::string_view parameter);
// None (dimensionless) or a `Dimension`, else a TypeError naming `parameter`.
PyResult<core::DimExponents> optional_dimension_argument(PyObject* value,
                                                         std::string_view parameter);

// "Dimension(mass=0, length=1, time=Fraction(-1, 2), ...)".
std::string dimension_repr(const core::DimExponents& dimension);
// "ValueType(domain=real, dimension=[(0, 1), ...], shape=[3], ...)".
std::string value_type_repr(const core::ValueType& type);
// "boolean", "enum", "integer", "real" or "complex".
std::string_view scalar_domain_text(core::ScalarDomain domain);
// "invariant" or "spatial_cartesian".
std::string_view frame_text(core::ValueFrame frame);

// ---- shared conversions ---------------------------------------------------------

// Structural equality of every member and payload.
bool value_type_eq(const core::ValueType& a, const core::ValueType& b);

// A core refusal as the ValueError carrying its text.
PyError value_type_error(core::ValueTypeError error);

// An int that is not a bool, in 0..4294967295 (OverflowError outside),
// else TypeError "type extent must be an integer"; no note is attached.
PyResult<std::uint32_t> type_extent_from_py(PyObject* value);

// Refuses a type with a shape axis, an array axis or a spatial frame.
PyResult<void> require_invariant_scalar(const core::ValueType& scalar);

// The scalar's domain and dimension over the extents in the spatial frame.
PyResult<core::ValueType> spatial_value_type(const core::ValueType& scalar,
                                             std::vector<std::uint32_t> extents);

// ---- quantities of declarations ---------------------------------------------------
// These refuse with `ModuleError`: they run while a declaration is built.

// The expression standing for a quantity of `type` in a declaration: the name
// of the nominal type it writes as, else its physical dimension. Types that
// need a nominal declaration are refused, as no declaration scope is at hand.
PyResult<lang::AstExpression> field_quantity_expression(const core::ValueType& type);

// A validated quantity expression and the checked quantity name.
PyResult<lang::AstQuantityField> connector_quantity(std::string name, const core::ValueType& type);

// The shape extents and frame of a real, non-array quantity type.
struct FieldConnectorShape {
  std::vector<std::uint32_t> extents;
  core::ValueFrame frame = core::ValueFrame::Invariant;
  friend bool operator==(const FieldConnectorShape&, const FieldConnectorShape&) = default;
};
PyResult<FieldConnectorShape> check_real_field_connector_quantity(const core::ValueType& type);

// A public field connector over two quantities of the same shape and frame;
// `generic` asks for the spatial vector shape over scalar quantities.
PyResult<lang::AstConnector> field_connector_from_input(std::string name, std::string first_name,
                                                        const core::ValueType& first_type,
                                                        std::string second_name,
                                                        const core::ValueType& second_type,
                                                        bool generic, std::uint32_t ordinal);

}  // namespace zentar::python
