#pragma once
// The generated source of the language benchmarks: about `target_bytes` of
// small Components and Models, with comments, documentation and notations
// to attach.

#include <cstddef>
#include <string>

namespace zentar::bench {

inline std::string generated_declarations(std::size_t target_bytes) {
  // Components must precede Models, so the two halves are written apart.
  std::string components;
  std::string models;
  components.reserve(target_bytes / 2 + 512);
  models.reserve(target_bytes / 2 + 512);
  for (std::size_t i = 0; components.size() + models.size() < target_bytes; ++i) {
    const std::string n = std::to_string(i);
    components += "/// A heating element.\ncomponent Heater" + n + " @{H} (parameter r: V) {\n";
    components += "  variable q: V;\n  // the heat flow\n";
    components += "  form w for r { finite S(q); q = r * (1.5e-3 + q) / (2 - r); }\n}\n\n";
    models += "model Room" + n + " (parameter t: 1) {\n  parameter c: 1 = 4;\n  let a = c ^ 2;\n";
    models += "  domain D = box(0, 1);\n  variable u: V on D;\n  initial { u = 0; }\n}\n\n";
  }
  return "space Colour = orthonormal(red, green, blue);\n\n" + components + models;
}

}  // namespace zentar::bench
