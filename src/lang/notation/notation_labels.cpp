#include "lang/notation/notation_labels.hpp"

#include <array>
#include <initializer_list>
#include <type_traits>
#include <variant>

namespace zentar::lang {
namespace {

struct NamedSymbol {
  std::string_view command;  // canonical: a backslash and the name
  std::string_view latex;
  char32_t unicode;
  std::string_view plain;  // also the spoken form
};

// Kinds 2 to 59, in kind order.
constexpr std::array<NamedSymbol, 58> kNamedSymbols{{
    {"\\alpha", "\\alpha", 0x03B1, "alpha"},
    {"\\Alpha", "\\mathrm{A}", 0x0391, "A"},
    {"\\beta", "\\beta", 0x03B2, "beta"},
    {"\\Beta", "\\mathrm{B}", 0x0392, "B"},
    {"\\gamma", "\\gamma", 0x03B3, "gamma"},
    {"\\Gamma", "\\Gamma", 0x0393, "Gamma"},
    {"\\delta", "\\delta", 0x03B4, "delta"},
    {"\\Delta", "\\Delta", 0x0394, "Delta"},
    {"\\epsilon", "\\epsilon", 0x03B5, "epsilon"},
    {"\\Epsilon", "\\mathrm{E}", 0x0395, "E"},
    {"\\zeta", "\\zeta", 0x03B6, "zeta"},
    {"\\Zeta", "\\mathrm{Z}", 0x0396, "Z"},
    {"\\eta", "\\eta", 0x03B7, "eta"},
    {"\\Eta", "\\mathrm{H}", 0x0397, "H"},
    {"\\theta", "\\theta", 0x03B8, "theta"},
    {"\\Theta", "\\Theta", 0x0398, "Theta"},
    {"\\iota", "\\iota", 0x03B9, "iota"},
    {"\\Iota", "\\mathrm{I}", 0x0399, "I"},
    {"\\kappa", "\\kappa", 0x03BA, "kappa"},
    {"\\Kappa", "\\mathrm{K}", 0x039A, "K"},
    {"\\lambda", "\\lambda", 0x03BB, "lambda"},
    {"\\Lambda", "\\Lambda", 0x039B, "Lambda"},
    {"\\mu", "\\mu", 0x03BC, "mu"},
    {"\\Mu", "\\mathrm{M}", 0x039C, "M"},
    {"\\nu", "\\nu", 0x03BD, "nu"},
    {"\\Nu", "\\mathrm{N}", 0x039D, "N"},
    {"\\xi", "\\xi", 0x03BE, "xi"},
    {"\\Xi", "\\Xi", 0x039E, "Xi"},
    {"\\omicron", "o", 0x03BF, "o"},
    {"\\Omicron", "\\mathrm{O}", 0x039F, "O"},
    {"\\pi", "\\pi", 0x03C0, "pi"},
    {"\\Pi", "\\Pi", 0x03A0, "Pi"},
    {"\\rho", "\\rho", 0x03C1, "rho"},
    {"\\Rho", "\\mathrm{P}", 0x03A1, "P"},
    {"\\sigma", "\\sigma", 0x03C3, "sigma"},
    {"\\Sigma", "\\Sigma", 0x03A3, "Sigma"},
    {"\\tau", "\\tau", 0x03C4, "tau"},
    {"\\Tau", "\\mathrm{T}", 0x03A4, "T"},
    {"\\upsilon", "\\upsilon", 0x03C5, "upsilon"},
    {"\\Upsilon", "\\Upsilon", 0x03A5, "Y"},
    {"\\phi", "\\phi", 0x03C6, "phi"},
    {"\\Phi", "\\Phi", 0x03A6, "Phi"},
    {"\\chi", "\\chi", 0x03C7, "chi"},
    {"\\Chi", "\\mathrm{X}", 0x03A7, "X"},
    {"\\psi", "\\psi", 0x03C8, "psi"},
    {"\\Psi", "\\Psi", 0x03A8, "Psi"},
    {"\\omega", "\\omega", 0x03C9, "omega"},
    {"\\Omega", "\\Omega", 0x03A9, "Omega"},
    {"\\varepsilon", "\\varepsilon", 0x03F5, "epsilon"},
    {"\\vartheta", "\\vartheta", 0x03D1, "theta"},
    {"\\varkappa", "\\varkappa", 0x03F0, "kappa"},
    {"\\varpi", "\\varpi", 0x03D6, "pi"},
    {"\\varrho", "\\varrho", 0x03F1, "rho"},
    {"\\varsigma", "\\varsigma", 0x03C2, "sigma"},
    {"\\varphi", "\\varphi", 0x03D5, "phi"},
    {"\\hbar", "\\hbar", 0x210F, "hbar"},
    {"\\ell", "\\ell", 0x2113, "l"},
    {"\\aleph", "\\aleph", 0x2135, "aleph"},
}};

struct Style {
  std::string_view command;
  std::string_view variant;  // MathML mathvariant and the Unicode name
};
constexpr std::array<Style, kNotationStyleCount> kStyles{{
    {"\\mathrm", "normal"},
    {"\\mathit", "italic"},
    {"\\mathbf", "bold"},
    {"\\mathsf", "sans-serif"},
    {"\\mathtt", "monospace"},
    {"\\mathcal", "script"},
    {"\\mathbb", "double-struck"},
}};

struct Accent {
  std::string_view command;
  std::string_view mathml;
  std::string_view unicode_word;
  std::string_view plain_word;
};
constexpr std::array<Accent, kNotationAccentCount> kAccents{{
    {"\\hat", "^", "hat", "hat"},
    {"\\tilde", "~", "tilde", "tilde"},
    {"\\bar", "\u00AF", "bar", "bar"},
    {"\\vec", "\u2192", "vector", "vec"},
    {"\\dot", "\u02D9", "dot", "dot"},
    {"\\ddot", "\u00A8", "double dot", "ddot"},
}};

struct Mark {
  std::string_view command;
  std::string_view latex;
  std::string_view character;  // MathML and Unicode
  std::string_view plain;
};
constexpr std::array<Mark, kNotationMarkCount> kMarks{{
    {"\\prime", "\\prime", "\u2032", "prime"},
    {"\\star", "\\star", "\u22C6", "star"},
    {"\\top", "\\top", "\u22A4", "top"},
    {"\\dagger", "\\dagger", "\u2020", "dagger"},
    {"\\plus", "+", "+", "plus"},
    {"\\minus", "-", "\u2212", "minus"},
    {"\\pm", "\\pm", "\u00B1", "pm"},
    {"\\mp", "\\mp", "\u2213", "mp"},
}};

constexpr std::uint8_t symbol_kind(std::uint64_t code) {
  return code & 0xFF;
}

const NamedSymbol* named_symbol(std::uint64_t code) {
  const std::uint8_t kind = symbol_kind(code);
  if (kind < kNotationFirstNamedSymbol || kind > kNotationLastNamedSymbol) return nullptr;
  return &kNamedSymbols[kind - kNotationFirstNamedSymbol];
}

// Writes UTF-8 into `buffer` and returns the length; a value that is no
// Unicode scalar value becomes U+FFFD.
std::size_t encode_utf8(std::uint64_t scalar, char (&buffer)[4]) {
  if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) scalar = 0xFFFD;
  const auto c = static_cast<std::uint32_t>(scalar);
  if (c < 0x80) {
    buffer[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    buffer[0] = static_cast<char>(0xC0 | (c >> 6));
    buffer[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    buffer[0] = static_cast<char>(0xE0 | (c >> 12));
    buffer[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buffer[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  buffer[0] = static_cast<char>(0xF0 | (c >> 18));
  buffer[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  buffer[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  buffer[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// One writer serves both the text and its length, so the two cannot drift
// apart.
class Sink {
 public:
  explicit Sink(std::string* out) : out_(out) {}
  void put(std::string_view s) {
    length_ += s.size();
    if (out_ != nullptr) out_->append(s);
  }
  void put_scalar(std::uint64_t scalar) {
    char buffer[4];
    put(std::string_view(buffer, encode_utf8(scalar, buffer)));
  }
  std::uint64_t length() const { return length_; }

 private:
  std::string* out_;
  std::uint64_t length_ = 0;
};

// The form shared by every profile for characters and digits, or the
// named symbol's form chosen by `pick`.
template <class Pick>
void put_symbol(Sink& sink, std::uint64_t code, Pick pick) {
  switch (symbol_kind(code)) {
    case kNotationSymbolCharacter:
      sink.put_scalar(code >> 32);
      return;
    case kNotationSymbolDigit: {
      const std::uint8_t value = (code >> 8) & 0xFF;
      if (value <= 9) {
        const char digit = static_cast<char>('0' + value);
        sink.put(std::string_view(&digit, 1));
      }
      return;
    }
    default:
      if (const NamedSymbol* symbol = named_symbol(code)) pick(*symbol);
  }
}

template <class T, std::size_t N>
const T* entry(const std::array<T, N>& table, std::uint8_t index) {
  return index < N ? &table[index] : nullptr;
}

void write(Sink& sink, const NotationNode& node, NotationProfile profile);

void write_entries(Sink& sink, const std::vector<NotationNode>& entries, NotationProfile profile,
                   std::string_view separator) {
  bool first = true;
  for (const NotationNode& entry_node : entries) {
    if (!first) sink.put(separator);
    first = false;
    write(sink, entry_node, profile);
  }
}

// The script lists of the Latex, Unicode, Plain and Speech profiles.
void write_script_lists(Sink& sink, const notation::Scripts& scripts, NotationProfile profile) {
  const bool speech = profile == NotationProfile::Speech;
  if (!scripts.subscripts.empty()) {
    sink.put(speech ? " subscript " : "_{");
    write_entries(sink, scripts.subscripts, profile, " ");
    sink.put(speech ? " end script" : "}");
  }
  if (!scripts.superscripts.empty()) {
    sink.put(speech ? " superscript " : "^{");
    write_entries(sink, scripts.superscripts, profile, " ");
    sink.put(speech ? " end script" : "}");
  }
}

bool is_scripts_under_styles(const NotationNode& node) {
  const NotationNode* current = &node;
  while (const auto* style = std::get_if<notation::Style>(&current->node)) {
    current = &*style->child;
  }
  return std::holds_alternative<notation::Scripts>(current->node);
}

void write_latex(Sink& sink, const NotationNode& node) {
  constexpr NotationProfile profile = NotationProfile::Latex;
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, notation::Symbol>) {
          put_symbol(sink, n.code, [&](const NamedSymbol& s) { sink.put(s.latex); });
        } else if constexpr (std::is_same_v<T, notation::Style>) {
          if (const Style* style = entry(kStyles, n.style)) sink.put(style->command);
          sink.put("{");
          write(sink, *n.child, profile);
          sink.put("}");
        } else if constexpr (std::is_same_v<T, notation::Accent>) {
          if (const Accent* accent = entry(kAccents, n.accent)) sink.put(accent->command);
          sink.put("{");
          write(sink, *n.child, profile);
          sink.put("}");
        } else if constexpr (std::is_same_v<T, notation::Scripts>) {
          write(sink, *n.base, profile);
          write_script_lists(sink, n, profile);
        } else {
          if (const Mark* mark = entry(kMarks, n.mark)) sink.put(mark->latex);
        }
      },
      node.node);
}

// Plain and Speech differ only in the script lists.
void write_plain(Sink& sink, const NotationNode& node, NotationProfile profile) {
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, notation::Symbol>) {
          put_symbol(sink, n.code, [&](const NamedSymbol& s) { sink.put(s.plain); });
        } else if constexpr (std::is_same_v<T, notation::Style>) {
          write(sink, *n.child, profile);
        } else if constexpr (std::is_same_v<T, notation::Accent>) {
          if (const Accent* accent = entry(kAccents, n.accent)) sink.put(accent->plain_word);
          sink.put("(");
          write(sink, *n.child, profile);
          sink.put(")");
        } else if constexpr (std::is_same_v<T, notation::Scripts>) {
          const bool enclose = is_scripts_under_styles(*n.base);
          if (enclose) sink.put("(");
          write(sink, *n.base, profile);
          if (enclose) sink.put(")");
          write_script_lists(sink, n, profile);
        } else {
          if (const Mark* mark = entry(kMarks, n.mark)) sink.put(mark->plain);
        }
      },
      node.node);
}

void write_unicode(Sink& sink, const NotationNode& node) {
  constexpr NotationProfile profile = NotationProfile::Unicode;
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, notation::Symbol>) {
          put_symbol(sink, n.code, [&](const NamedSymbol& s) { sink.put_scalar(s.unicode); });
        } else if constexpr (std::is_same_v<T, notation::Style>) {
          if (const Style* style = entry(kStyles, n.style)) sink.put(style->variant);
          sink.put("(");
          write(sink, *n.child, profile);
          sink.put(")");
        } else if constexpr (std::is_same_v<T, notation::Accent>) {
          if (const Accent* accent = entry(kAccents, n.accent)) sink.put(accent->unicode_word);
          sink.put("(");
          write(sink, *n.child, profile);
          sink.put(")");
        } else if constexpr (std::is_same_v<T, notation::Scripts>) {
          sink.put("(");
          write(sink, *n.base, profile);
          sink.put(")");
          write_script_lists(sink, n, profile);
        } else {
          if (const Mark* mark = entry(kMarks, n.mark)) sink.put(mark->character);
        }
      },
      node.node);
}

void write_mathml(Sink& sink, const NotationNode& node) {
  constexpr NotationProfile profile = NotationProfile::Mathml;
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, notation::Symbol>) {
          const bool digit = symbol_kind(n.code) == kNotationSymbolDigit;
          sink.put(digit ? "<mn>" : "<mi>");
          put_symbol(sink, n.code, [&](const NamedSymbol& s) { sink.put_scalar(s.unicode); });
          sink.put(digit ? "</mn>" : "</mi>");
        } else if constexpr (std::is_same_v<T, notation::Style>) {
          sink.put("<mstyle mathvariant=\"");
          if (const Style* style = entry(kStyles, n.style)) sink.put(style->variant);
          sink.put("\">");
          write(sink, *n.child, profile);
          sink.put("</mstyle>");
        } else if constexpr (std::is_same_v<T, notation::Accent>) {
          sink.put("<mover accent=\"true\">");
          write(sink, *n.child, profile);
          sink.put("<mo>");
          if (const Accent* accent = entry(kAccents, n.accent)) sink.put(accent->mathml);
          sink.put("</mo></mover>");
        } else if constexpr (std::is_same_v<T, notation::Scripts>) {
          const bool sub = !n.subscripts.empty();
          const bool sup = !n.superscripts.empty();
          const std::string_view element = sub && sup ? "msubsup"
                                           : sub      ? "msub"
                                           : sup      ? "msup"
                                                      : "mrow";
          sink.put("<");
          sink.put(element);
          sink.put(">");
          write(sink, *n.base, profile);
          for (const auto* list : {&n.subscripts, &n.superscripts}) {
            if (list->empty()) continue;
            sink.put("<mrow>");
            write_entries(sink, *list, profile, "");
            sink.put("</mrow>");
          }
          sink.put("</");
          sink.put(element);
          sink.put(">");
        } else {
          sink.put("<mo>");
          if (const Mark* mark = entry(kMarks, n.mark)) sink.put(mark->character);
          sink.put("</mo>");
        }
      },
      node.node);
}

void write(Sink& sink, const NotationNode& node, NotationProfile profile) {
  switch (profile) {
    case NotationProfile::Latex:
      write_latex(sink, node);
      return;
    case NotationProfile::Mathml:
      write_mathml(sink, node);
      return;
    case NotationProfile::Unicode:
      write_unicode(sink, node);
      return;
    case NotationProfile::Plain:
    case NotationProfile::Speech:
      write_plain(sink, node, profile);
      return;
  }
}

template <class T, std::size_t N, class Name>
std::optional<std::uint8_t> find_by_name(const std::array<T, N>& table, std::string_view name,
                                         Name command_of) {
  for (std::size_t i = 0; i < N; ++i) {
    // Commands carry their backslash; the lookups take the bare name.
    if (command_of(table[i]).substr(1) == name) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint8_t> notation_symbol_from_name(std::string_view name) {
  const auto index =
      find_by_name(kNamedSymbols, name, [](const NamedSymbol& s) { return s.command; });
  if (!index) return std::nullopt;
  return static_cast<std::uint8_t>(*index + kNotationFirstNamedSymbol);
}

std::optional<std::uint8_t> notation_style_from_name(std::string_view name) {
  return find_by_name(kStyles, name, [](const Style& s) { return s.command; });
}

std::optional<std::uint8_t> notation_accent_from_name(std::string_view name) {
  return find_by_name(kAccents, name, [](const Accent& a) { return a.command; });
}

std::optional<std::uint8_t> notation_mark_from_name(std::string_view name) {
  return find_by_name(kMarks, name, [](const Mark& m) { return m.command; });
}

std::string notation_symbol_command(std::uint64_t code) {
  std::string text;
  Sink sink(&text);
  put_symbol(sink, code, [&](const NamedSymbol& s) { sink.put(s.command); });
  return text;
}

std::string_view notation_style_command(std::uint8_t style) {
  const Style* entry_found = entry(kStyles, style);
  return entry_found ? entry_found->command : std::string_view();
}

std::string_view notation_accent_command(std::uint8_t accent) {
  const Accent* entry_found = entry(kAccents, accent);
  return entry_found ? entry_found->command : std::string_view();
}

std::string_view notation_mark_command(std::uint8_t mark) {
  const Mark* entry_found = entry(kMarks, mark);
  return entry_found ? entry_found->command : std::string_view();
}

std::string project_notation_label(const NotationNode& node, NotationProfile profile) {
  std::string text;
  text.reserve(projected_notation_length(node, profile));
  Sink sink(&text);
  write(sink, node, profile);
  return text;
}

std::uint64_t projected_notation_length(const NotationNode& node, NotationProfile profile) {
  Sink sink(nullptr);
  write(sink, node, profile);
  return sink.length();
}

std::uint64_t script_lists_length(const std::vector<NotationNode>& subscripts,
                                  const std::vector<NotationNode>& superscripts) {
  std::uint64_t length = 0;
  for (const auto* list : {&subscripts, &superscripts}) {
    if (list->empty()) continue;
    // "_{" or "^{", "}", and one blank between neighbouring entries.
    length += 2 + list->size();
    for (const NotationNode& entry : *list) length += notation_body_length(entry);
  }
  return length;
}

std::uint64_t notation_body_length(const NotationNode& node) {
  return std::visit(
      [](const auto& n) -> std::uint64_t {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, notation::Symbol>) {
          return notation_symbol_command(n.code).size();
        } else if constexpr (std::is_same_v<T, notation::Style>) {
          return notation_style_command(n.style).size() + 2 + notation_body_length(*n.child);
        } else if constexpr (std::is_same_v<T, notation::Accent>) {
          return notation_accent_command(n.accent).size() + 2 + notation_body_length(*n.child);
        } else if constexpr (std::is_same_v<T, notation::Scripts>) {
          return notation_body_length(*n.base) + script_lists_length(n.subscripts, n.superscripts);
        } else {
          return notation_mark_command(n.mark).size();
        }
      },
      node.node);
}

}  // namespace zentar::lang
