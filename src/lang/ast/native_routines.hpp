#pragma once
// Small routines with exact output for the layers beside the parser: the
// coded error of a native model document at a two-segment graph path, the
// graph-path segment of a conserving Connection, the identifier test, and
// the text of one bound of a Cartesian box as the formatter writes it.

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/diagnostic.hpp"

namespace zentar::lang {

// A ZT0603 error whose details hold only the graph path (first, second).
core::Diagnostic document_path_error(std::string_view first, std::string_view second,
                                     std::string message);

// "connection[" the Port names in ascending byte order, joined by ","
// (repeats kept), "]".
std::string connection_path_segment(std::span<const std::string_view> ports);

// Nonempty; an ASCII letter or "_", then ASCII letters, digits or "_".
bool is_identifier(std::string_view text);

// One bound of a Cartesian box: the source text it was written as, or the
// value when there is no text.
using CartesianBoundText = std::variant<std::string_view, double>;

// Appends the text unchanged, or the double in plain decimal notation with
// the fewest significant digits that read back to it: "0" for either zero,
// no decimal point for integral values, never an exponent.
void write_number_or_text(const CartesianBoundText& bound, std::string& out);

}  // namespace zentar::lang
