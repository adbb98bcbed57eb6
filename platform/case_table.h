#pragma once

// The one case table of the system's text. CharLowerBuff and CharUpperBuff map through it, and
// file, registry and class names are compared under the folding it gives (fold_case), so that a
// name lowered or uppered by either call still names what it named.

namespace platform {

// Simple one-to-one mappings of the Basic Multilingual Plane; a unit without one, a surrogate
// among them, stays as it is.
char16_t lower_case(char16_t unit);
char16_t upper_case(char16_t unit);

} // namespace platform
