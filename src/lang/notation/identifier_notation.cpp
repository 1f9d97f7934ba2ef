#include "lang/notation/identifier_notation.hpp"

#include <array>
#include <utility>
#include <vector>

#include "lang/notation/notation_labels.hpp"

namespace zentar::lang {
namespace {

bool is_ascii_letter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_ascii_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

NotationNode letter(char c) {
  return NotationNode{notation::Symbol{notation_character_code(static_cast<char32_t>(c))}};
}
NotationNode digit(std::uint8_t value) {
  return NotationNode{notation::Symbol{notation_digit_code(value)}};
}
// A hexadecimal digit of a spelled byte: 0-9 as digits, 10-15 as a to f.
NotationNode hex_digit(std::uint8_t value) {
  return value < 10 ? digit(value) : letter(static_cast<char>('a' + (value - 10)));
}

std::uint64_t spelled_length(std::string_view text) {
  std::uint64_t length = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    length += is_ascii_letter(b) || is_ascii_digit(b) ? 1 : 3;
  }
  return length;
}

void spell_identifier_symbols(std::string_view text, std::vector<NotationNode>& out) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (is_ascii_letter(b)) {
      out.push_back(letter(c));
    } else if (is_ascii_digit(b)) {
      out.push_back(digit(static_cast<std::uint8_t>(b - '0')));
    } else {
      out.push_back(letter('x'));
      out.push_back(hex_digit(static_cast<std::uint8_t>(b >> 4)));
      out.push_back(hex_digit(static_cast<std::uint8_t>(b & 0x0F)));
    }
  }
}

// Adds the nodes of `node` to `total` and stops as soon as the total passes
// `limit`; the early stop also bounds the recursion of caller-built trees.
bool count_nodes_within(const NotationNode& node, std::uint64_t& total, std::uint64_t limit) {
  if (++total > limit) return false;
  return std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, notation::Style> || std::is_same_v<T, notation::Accent>) {
          return count_nodes_within(*n.child, total, limit);
        } else if constexpr (std::is_same_v<T, notation::Scripts>) {
          if (!count_nodes_within(*n.base, total, limit)) return false;
          for (const NotationNode& item : n.subscripts) {
            if (!count_nodes_within(item, total, limit)) return false;
          }
          for (const NotationNode& item : n.superscripts) {
            if (!count_nodes_within(item, total, limit)) return false;
          }
          return true;
        } else {
          return true;
        }
      },
      node.node);
}

// The subscripts go into the innermost styled child, so the style stays the
// outermost command; a scripted node keeps its own subscripts first.
void append_notation_subscripts(NotationNode& node, std::vector<NotationNode> subscripts) {
  NotationNode* target = &node;
  while (auto* styled = std::get_if<notation::Style>(&target->node)) target = &*styled->child;
  if (auto* scripted = std::get_if<notation::Scripts>(&target->node)) {
    for (NotationNode& item : subscripts) scripted->subscripts.push_back(std::move(item));
    return;
  }
  NotationNode base = std::move(*target);
  *target = NotationNode{notation::Scripts{std::move(subscripts), {}, std::move(base)}};
}

bool renders_within_limit(const NotationNode& node) {
  constexpr std::array kProfiles = {NotationProfile::Latex, NotationProfile::Mathml,
                                    NotationProfile::Unicode, NotationProfile::Plain,
                                    NotationProfile::Speech};
  for (const NotationProfile profile : kProfiles) {
    if (projected_notation_length(node, profile) > kMaxRenderedLabelBytes) return false;
  }
  return true;
}

}  // namespace

std::optional<NotationNode> notation_from_identifier(std::string_view identifier) {
  if (identifier.size() > kMaxSpelledIdentifierBytes) return std::nullopt;
  if (spelled_length(identifier) > kMaxSpelledIdentifierBytes) return std::nullopt;
  std::vector<NotationNode> subscripts;
  subscripts.reserve(spelled_length(identifier));
  spell_identifier_symbols(identifier, subscripts);
  return NotationNode{notation::Scripts{std::move(subscripts), {}, letter('q')}};
}

std::optional<NotationNode> notation_with_subscripts(const NotationNode& base,
                                                     std::span<const NotationNode> nodes,
                                                     std::span<const std::string> names) {
  std::uint64_t total = 0;
  if (!count_nodes_within(base, total, kMaxLabelNodes)) return std::nullopt;
  for (const NotationNode& node : nodes) {
    if (!count_nodes_within(node, total, kMaxLabelNodes)) return std::nullopt;
  }
  for (const std::string& name : names) {
    // Three symbols per byte at most; a name this long cannot fit anyway.
    if (name.size() > kMaxLabelNodes) return std::nullopt;
    total += 3 * name.size();
    if (total > kMaxLabelNodes) return std::nullopt;
  }

  std::vector<NotationNode> subscripts(nodes.begin(), nodes.end());
  for (const std::string& name : names) spell_identifier_symbols(name, subscripts);

  NotationNode result = base;
  if (!subscripts.empty()) append_notation_subscripts(result, std::move(subscripts));
  if (!renders_within_limit(result)) return std::nullopt;
  return result;
}

}  // namespace zentar::lang
