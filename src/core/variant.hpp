#pragma once
// A std::variant whose copy, move, destruction and == are ordinary
// (non-inline) functions, so that they can be compiled once.
//
// The special members of a std::variant are inline: every file that copies,
// moves or destroys one instantiates the visitation over all alternatives,
// and through them the members of every type the alternatives own. For the
// large recursive node types (expressions, types, body items) that is most
// of the work of every file that touches a tree. A node type declared as
//   using Kind = core::Variant<A, B, C>;
//   extern template class core::Variant<A, B, C>;      // in the header
//   template class core::Variant<A, B, C>;             // in one .cpp
// keeps the whole std::variant interface (std::get, std::get_if,
// std::holds_alternative, std::visit, index, emplace, converting
// construction and assignment), compares alternative by alternative like
// std::variant, and compiles those members in the one file that holds the
// explicit instantiation. Without the extern declaration it still works,
// instantiated wherever used.

#include <concepts>
#include <cstddef>
#include <type_traits>
#include <variant>

namespace zentar::core {

template <class... Ts>
class Variant : public std::variant<Ts...> {
 public:
  using Base = std::variant<Ts...>;
  using Base::Base;
  using Base::operator=;

  Variant() = default;
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept(std::is_nothrow_move_constructible_v<Base>);
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept(std::is_nothrow_move_assignable_v<Base>);
  ~Variant();

  const Base& base() const { return *this; }
  Base& base() { return *this; }

  bool operator==(const Variant& other) const
    requires(std::equality_comparable<Ts> && ...);
};

template <class... Ts>
Variant<Ts...>::Variant(const Variant&) = default;
template <class... Ts>
Variant<Ts...>::Variant(Variant&&) noexcept(std::is_nothrow_move_constructible_v<Base>) =
    default;
// A copy then a move: the same value as std::variant's copy assignment,
// without instantiating every alternative's own copy assignment.
template <class... Ts>
Variant<Ts...>& Variant<Ts...>::operator=(const Variant& other) {
  if (this != &other) *this = Variant(other);
  return *this;
}
template <class... Ts>
Variant<Ts...>& Variant<Ts...>::operator=(Variant&&) noexcept(
    std::is_nothrow_move_assignable_v<Base>) = default;
template <class... Ts>
Variant<Ts...>::~Variant() = default;

template <class... Ts>
bool Variant<Ts...>::operator==(const Variant& other) const
  requires(std::equality_comparable<Ts> && ...)
{
  return base() == other.base();
}

}  // namespace zentar::core

template <class... Ts>
struct std::variant_size<zentar::core::Variant<Ts...>>
    : std::integral_constant<std::size_t, sizeof...(Ts)> {};

template <std::size_t I, class... Ts>
struct std::variant_alternative<I, zentar::core::Variant<Ts...>>
    : std::variant_alternative<I, std::variant<Ts...>> {};
