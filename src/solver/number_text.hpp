#pragma once
// Numbers inside solver messages.

#include <string>

namespace zentar::solver {

// The shortest decimal digits that read back as the same double, in
// positional notation (2.0 is "2", 1e-10 is "0.0000000001"); NaN is "NaN"
// and the infinities "inf" and "-inf".
std::string shortest_decimal_text(double value);

}  // namespace zentar::solver
