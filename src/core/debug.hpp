#pragma once
// Debug renderings: type names, field names in declaration order and
// variant names, nested. They appear only in internal-fault texts, never in
// user messages or stored artifacts.
//
// A record type T gets its rendering from one line in a .cpp file:
//   ZT_DEBUG_RECORD(T, field_a, field_b)      -> T { field_a: ..., field_b: ... }
//   ZT_DEBUG_TUPLE(T, field)                  -> T(...)
//   ZT_DEBUG_UNIT(T)                          -> T
// and a declaration `void debug_write(core::DebugOut&, const T&);` beside the
// type, in the type's namespace so that argument-dependent lookup finds it.
// Enumerations provide `std::string_view debug_name(E)`; their rendering is
// the variant name alone.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/box.hpp"

namespace zentar::core {

class DebugOut {
 public:
  std::string text;

  void raw(std::string_view s) { text += s; }
  // The type name without namespace qualification.
  void begin_record(std::string_view qualified_name);
  void field(std::string_view name);  // ", " between fields, then "name: "
  void end_record();                  // " }" (or nothing for a record without fields)
  void begin_tuple(std::string_view qualified_name);
  void end_tuple() { text += ')'; }
  void unit(std::string_view qualified_name);

 private:
  // One entry per open record: whether a field has been written yet.
  std::vector<bool> open_;
};

void debug_write(DebugOut& out, bool value);
void debug_write(DebugOut& out, std::int8_t value);
void debug_write(DebugOut& out, std::uint8_t value);
void debug_write(DebugOut& out, std::int32_t value);
void debug_write(DebugOut& out, std::uint32_t value);
void debug_write(DebugOut& out, std::int64_t value);
void debug_write(DebugOut& out, std::uint64_t value);
void debug_write(DebugOut& out, double value);
// Quoted, with the quote, the backslash and control characters escaped.
void debug_write(DebugOut& out, std::string_view value);
inline void debug_write(DebugOut& out, const std::string& value) {
  debug_write(out, std::string_view(value));
}

template <class E>
requires std::is_enum_v<E> && requires(E e) {
  debug_name(e);
}
void debug_write(DebugOut& out, E value) {
  out.raw(debug_name(value));
}

template <class T>
void debug_write(DebugOut& out, const Box<T>& value) {
  debug_write(out, *value);
}

template <class T>
void debug_write(DebugOut& out, const std::optional<T>& value) {
  if (!value) {
    out.raw("None");
    return;
  }
  out.raw("Some(");
  debug_write(out, *value);
  out.raw(")");
}

template <class T>
void debug_write(DebugOut& out, const std::vector<T>& values) {
  out.raw("[");
  bool first = true;
  for (const T& v : values) {
    if (!first) out.raw(", ");
    first = false;
    debug_write(out, v);
  }
  out.raw("]");
}

template <class T, std::size_t N>
void debug_write(DebugOut& out, const std::array<T, N>& values) {
  out.raw("[");
  for (std::size_t i = 0; i < N; ++i) {
    if (i != 0) out.raw(", ");
    debug_write(out, values[i]);
  }
  out.raw("]");
}

template <class A, class B>
void debug_write(DebugOut& out, const std::pair<A, B>& value) {
  out.raw("(");
  debug_write(out, value.first);
  out.raw(", ");
  debug_write(out, value.second);
  out.raw(")");
}

// A variant renders as its active alternative, which names itself.
template <class... T>
void debug_write(DebugOut& out, const std::variant<T...>& value) {
  std::visit([&out](const auto& alternative) { debug_write(out, alternative); }, value);
}

// The rendering of any value as a fresh text.
template <class T>
std::string debug_render(const T& value) {
  DebugOut out;
  debug_write(out, value);
  return std::move(out.text);
}

}  // namespace zentar::core

// ---- record macros ---------------------------------------------------------

#define ZT_DEBUG_PP_CAT_(a, b) a##b
#define ZT_DEBUG_PP_CAT(a, b) ZT_DEBUG_PP_CAT_(a, b)
#define ZT_DEBUG_PP_NARG(...) ZT_DEBUG_PP_NARG_(__VA_ARGS__, ZT_DEBUG_PP_RSEQ())
#define ZT_DEBUG_PP_NARG_(...) ZT_DEBUG_PP_ARG_N(__VA_ARGS__)
#define ZT_DEBUG_PP_ARG_N(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, \
                          _17, _18, _19, _20, _21, _22, _23, _24, N, ...)                        \
  N
#define ZT_DEBUG_PP_RSEQ() \
  24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0

#define ZT_DEBUG_F_(f) \
  out.field(#f);       \
  debug_write(out, value.f);
#define ZT_DEBUG_E1(f) ZT_DEBUG_F_(f)
#define ZT_DEBUG_E2(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E1(__VA_ARGS__)
#define ZT_DEBUG_E3(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E2(__VA_ARGS__)
#define ZT_DEBUG_E4(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E3(__VA_ARGS__)
#define ZT_DEBUG_E5(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E4(__VA_ARGS__)
#define ZT_DEBUG_E6(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E5(__VA_ARGS__)
#define ZT_DEBUG_E7(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E6(__VA_ARGS__)
#define ZT_DEBUG_E8(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E7(__VA_ARGS__)
#define ZT_DEBUG_E9(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E8(__VA_ARGS__)
#define ZT_DEBUG_E10(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E9(__VA_ARGS__)
#define ZT_DEBUG_E11(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E10(__VA_ARGS__)
#define ZT_DEBUG_E12(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E11(__VA_ARGS__)
#define ZT_DEBUG_E13(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E12(__VA_ARGS__)
#define ZT_DEBUG_E14(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E13(__VA_ARGS__)
#define ZT_DEBUG_E15(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E14(__VA_ARGS__)
#define ZT_DEBUG_E16(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E15(__VA_ARGS__)
#define ZT_DEBUG_E17(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E16(__VA_ARGS__)
#define ZT_DEBUG_E18(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E17(__VA_ARGS__)
#define ZT_DEBUG_E19(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E18(__VA_ARGS__)
#define ZT_DEBUG_E20(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E19(__VA_ARGS__)
#define ZT_DEBUG_E21(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E20(__VA_ARGS__)
#define ZT_DEBUG_E22(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E21(__VA_ARGS__)
#define ZT_DEBUG_E23(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E22(__VA_ARGS__)
#define ZT_DEBUG_E24(f, ...) ZT_DEBUG_F_(f) ZT_DEBUG_E23(__VA_ARGS__)

#define ZT_DEBUG_RECORD(Type, ...)                                                            \
  void debug_write(::zentar::core::DebugOut& out, const Type& value) {                        \
    out.begin_record(#Type);                                                                  \
    ZT_DEBUG_PP_CAT(ZT_DEBUG_E, ZT_DEBUG_PP_NARG(__VA_ARGS__))(__VA_ARGS__) out.end_record(); \
  }

#define ZT_DEBUG_TUPLE(Type, f)                                        \
  void debug_write(::zentar::core::DebugOut& out, const Type& value) { \
    out.begin_tuple(#Type);                                            \
    debug_write(out, value.f);                                         \
    out.end_tuple();                                                   \
  }

#define ZT_DEBUG_UNIT(Type)                                      \
  void debug_write(::zentar::core::DebugOut& out, const Type&) { \
    out.unit(#Type);                                             \
  }
