#pragma once
// The canonical JSON forms of single values, shared by every artifact writer
// (the wire records and the resolved array): compact, no white space, one
// fixed spelling per value.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/dimension.hpp"

namespace zentar::json {

class JsonValue;

// A JSON string: the quote and the backslash escaped, the control bytes
// 0x08, 0x09, 0x0A, 0x0C, 0x0D as \b \t \n \f \r, the other bytes below 0x20
// as \u00XX (lower-case hexadecimal); every other byte copied unchanged.
void write_json_string(std::string_view text, std::string& out);

void write_json_u64(std::uint64_t value, std::string& out);
void write_json_i64(std::int64_t value, std::string& out);
void write_json_bool(bool value, std::string& out);
void write_json_null(std::string& out);

// A double in its shortest round-trip digits: positional for decimal
// exponents -5 to 15 (an integral value keeps ".0"; zero is "0.0", negative
// zero "-0.0"), otherwise d[.ddd]e+E / d[.ddd]e-E. NaN and the infinities
// are written `null`.
void write_json_f64(double value, std::string& out);

// Seven [numerator, denominator] pairs in the base order M, L, T, I, Θ, N, J.
void write_dimension_exponents(const core::DimExponents& dimension, std::string& out);

// A free JSON value, compact; object members in ascending byte order of their
// names (a stable order, so repeated names keep their relative order).
void write_json_value(const JsonValue& value, std::string& out);

}  // namespace zentar::json
