#include "core/operator_property.hpp"

#include <cmath>
#include <string>

namespace zentar::core {

std::string_view display_operator_property(OperatorProperty property) {
  switch (property) {
    case OperatorProperty::General:
      return "General";
    case OperatorProperty::Symmetric:
      return "Symmetric";
    case OperatorProperty::ComplexSymmetric:
      return "ComplexSymmetric";
    case OperatorProperty::Hermitian:
      return "Hermitian";
    case OperatorProperty::HermitianPositiveDefinite:
      return "HermitianPositiveDefinite";
    case OperatorProperty::SymmetricPositiveDefinite:
      return "SymmetricPositiveDefinite";
    case OperatorProperty::SymmetricIndefinite:
      return "SymmetricIndefinite";
  }
  return "?";
}

bool admissible_for_real_scalars(OperatorProperty property) {
  switch (property) {
    case OperatorProperty::General:
    case OperatorProperty::Symmetric:
    case OperatorProperty::SymmetricPositiveDefinite:
    case OperatorProperty::SymmetricIndefinite:
      return true;
    case OperatorProperty::ComplexSymmetric:
    case OperatorProperty::Hermitian:
    case OperatorProperty::HermitianPositiveDefinite:
      return false;
  }
  return false;
}

Expected<void> check_state_jacobian_properties(OperatorProperty source,
                                               OperatorProperty requested) {
  if (source == requested) return {};
  std::string message = "requested state Jacobian properties ";
  message += display_operator_property(requested);
  message += " differ from canonical source properties ";
  message += display_operator_property(source);
  return std::unexpected(Diagnostic(Severity::Error, "ZT0704", std::move(message)));
}

Expected<double> linearization_residual_norm(std::span<const double> values) {
  double sum = 0.0;
  for (double v : values) {
    sum = v * v + sum;
    if (!std::isfinite(sum)) {
      return std::unexpected(
          new_error_diagnostic("ZT0704", "linearization residual norm overflowed"));
    }
  }
  return std::sqrt(sum);
}

}  // namespace zentar::core
