#pragma once
// One visitor out of several lambdas, for std::visit over a variant:
//   std::visit(core::Overloaded{[](const A&) {...}, [](const B&) {...}}, v);

namespace zentar::core {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace zentar::core
