#pragma once
// Writing the members of a wire record: one object, members in declared
// order, separated by ",", no white space. Every member value has exactly one
// written form, chosen by its C++ type:
//
//   bool                     true / false
//   integers (any width)     decimal, "-" when negative
//   double                   shortest round-trip form, `null` when not finite
//   text                     a JSON string
//   core::DimExponents       seven [numerator, denominator] pairs
//   JsonValue                a free JSON value, object members sorted by name
//   std::optional<T>         `null` when absent, else T's form
//   std::vector<T>, span     "[" elements "," ... "]"
//   std::pair, std::array,
//   std::tuple               a JSON array of exactly that many elements
//   anything else            the record's own writer, found by argument-
//                            dependent lookup as
//                              write_wire(std::string& out, const T& value)
//                            returning void or WriteResult; a plain
//                            enumeration's writer writes its spelling.
//
// A record writer reports the first error of a nested writer and stops; the
// caller then discards the buffer.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "artifact/model/json_names.hpp"
#include "core/diagnostic.hpp"
#include "core/dimension.hpp"
#include "core/expected.hpp"

namespace zentar::artifact {

using WriteResult = core::Expected<void>;

namespace fields_detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsSequence : std::false_type {};
template <class T, class A>
struct IsSequence<std::vector<T, A>> : std::true_type {};
template <class T, std::size_t N>
struct IsSequence<std::span<T, N>> : std::true_type {};
template <class T>
struct IsTuple : std::false_type {};
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};
template <class T, std::size_t N>
struct IsTuple<std::array<T, N>> : std::true_type {};
template <class... Ts>
struct IsTuple<std::tuple<Ts...>> : std::true_type {};

// Calls a writer that returns either void or WriteResult.
template <class F, class... A>
WriteResult invoke_writer(F&& write, A&&... args) {
  if constexpr (std::is_void_v<std::invoke_result_t<F, A...>>) {
    std::forward<F>(write)(std::forward<A>(args)...);
    return {};
  } else {
    return std::forward<F>(write)(std::forward<A>(args)...);
  }
}
}  // namespace fields_detail

// Writes one member value in its form (see above).
template <class T>
WriteResult write_value(std::string& out, const T& value) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::same_as<U, bool>) {
    write_json_bool(value, out);
    return {};
  } else if constexpr (std::integral<U> && std::is_signed_v<U>) {
    write_json_i64(static_cast<std::int64_t>(value), out);
    return {};
  } else if constexpr (std::integral<U>) {
    write_json_u64(static_cast<std::uint64_t>(value), out);
    return {};
  } else if constexpr (std::floating_point<U>) {
    write_json_f64(static_cast<double>(value), out);
    return {};
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    write_json_string(std::string_view(value), out);
    return {};
  } else if constexpr (std::same_as<U, core::DimExponents>) {
    write_dimension_exponents(value, out);
    return {};
  } else if constexpr (std::same_as<U, JsonValue>) {
    write_json_value(value, out);
    return {};
  } else if constexpr (fields_detail::IsOptional<U>::value) {
    if (!value.has_value()) {
      write_json_null(out);
      return {};
    }
    return write_value(out, *value);
  } else if constexpr (fields_detail::IsSequence<U>::value) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      ZT_TRY_VOID(write_value(out, element));
    }
    out += ']';
    return {};
  } else if constexpr (fields_detail::IsTuple<U>::value) {
    out += '[';
    WriteResult result;
    std::apply(
        [&](const auto&... element) {
          bool first = true;
          auto one = [&](const auto& e) {
            if (!result) return;
            if (!first) out += ',';
            first = false;
            result = write_value(out, e);
          };
          (one(element), ...);
        },
        value);
    if (!result) return result;
    out += ']';
    return {};
  } else {
    return fields_detail::invoke_writer(
        [&value](std::string& o) -> decltype(auto) { return write_wire(o, value); }, out);
  }
}

// The writer of one record's object: opens "{" on construction; members are
// written with `write_field` in declared order; `finish` closes "}".
// The writer keeps the first failing member and `finish` returns it, so a
// member whose value cannot fail may be written without looking at its
// result (the member results are plain std::expected for that reason); a
// failure is never lost as long as the result of `finish` is checked.
class RecordWriter {
 public:
  explicit RecordWriter(std::string& out) : out_(out) { out_ += '{'; }
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // The separator, the member name, ":" and the value.
  template <class T>
  std::expected<void, core::Diagnostic> write_field(std::string_view name, const T& value) {
    begin_member(name);
    return keep(write_value(out_, value));
  }

  // A member whose value is written by `write` (a callable taking the output
  // buffer and returning void or WriteResult).
  template <class F>
  std::expected<void, core::Diagnostic> write_field_with(std::string_view name, F&& write) {
    begin_member(name);
    return keep(fields_detail::invoke_writer(write, out_));
  }

  // The tag member of a tagged record: `name` ("kind", "op", ...) and the
  // kind's spelling. Written first.
  void write_tag(std::string_view name, std::string_view spelling) {
    begin_member(name);
    write_json_string(spelling, out_);
  }

  // A writer returning void writes only members that cannot fail, and casts
  // this result to void.
  WriteResult finish() {
    out_ += '}';
    if (failure_) return std::unexpected(*failure_);
    return {};
  }

  std::string& out() { return out_; }

 private:
  void begin_member(std::string_view name);
  std::expected<void, core::Diagnostic> keep(WriteResult result) {
    if (!result && !failure_) failure_ = result.error();
    return result;
  }

  std::string& out_;
  bool first_pending_ = true;
  std::optional<core::Diagnostic> failure_;
};

// A sequence whose elements are written by `write_element` (a callable on
// (out, element) returning void or WriteResult), for elements without a
// `write_wire` of their own.
template <class Range, class F>
WriteResult write_sequence_with(std::string& out, const Range& range, F&& write_element) {
  out += '[';
  bool first = true;
  for (const auto& element : range) {
    if (!first) out += ',';
    first = false;
    ZT_TRY_VOID(fields_detail::invoke_writer(write_element, out, element));
  }
  out += ']';
  return {};
}

}  // namespace zentar::artifact
