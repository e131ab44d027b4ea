#pragma once
// Conversion of a floating-point result to int that clamps to int's range
// instead of overflowing (which would be undefined behaviour).
#include <climits>
#include <cmath>

// Truncates toward zero; NaN gives 0.
inline int clampTruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT_MAX;
    if (value <= -2147483649.0) return INT_MIN;
    return static_cast<int>(value);
}
