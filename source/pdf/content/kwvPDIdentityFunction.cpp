/*
 * Gives the identity function its 32 inputs, outputs and domains.
 */
#include "kwvPDIdentityFunction.h"

namespace kw {

TkwPDIdentityFunction::TkwPDIdentityFunction() {
  FM = 32;
  FN = 32;
  FDomain.fill({0.0, 1.0});
}

}  // namespace kw
