#pragma once
// Builders of notation trees shared by the notation tests.

#include <cstdint>
#include <utility>
#include <vector>

#include "lang/ast/notation.hpp"
#include "lang/notation/notation_labels.hpp"

namespace zentar::lang::test {

inline NotationNode letter(char c) {
  return {notation::Symbol{notation_character_code(c)}};
}
inline NotationNode symbol(std::uint64_t code) {
  return {notation::Symbol{code}};
}
inline NotationNode style(std::uint8_t index, NotationNode child) {
  return {notation::Style{std::move(child), index}};
}
inline NotationNode accent(std::uint8_t index, NotationNode child) {
  return {notation::Accent{std::move(child), index}};
}
inline NotationNode mark(std::uint8_t index) {
  return {notation::Mark{index}};
}
inline NotationNode scripts(NotationNode base, std::vector<NotationNode> subs,
                            std::vector<NotationNode> sups) {
  return {notation::Scripts{std::move(subs), std::move(sups), std::move(base)}};
}

}  // namespace zentar::lang::test
