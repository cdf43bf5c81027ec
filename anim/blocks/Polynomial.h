// One cubic segment of a spline-coded channel: from two knots' frames and values and the first
// knot's cubic and quadratic coefficients, the linear and constant terms that make the cubic
// (of the absolute frame number) pass through both knots.
#pragma once

#include <cstdint>

class Polynomial {
public:
    // The segment from (begin, y0) to (end, y1). Two knots on one frame make the constant y0.
    Polynomial(int32_t begin, int32_t end, float y0, float y1, float cubic, float quadratic);
    virtual ~Polynomial() = default;

    // The value at absolute frame t, in extended precision, narrowed to a float.
    float at(int64_t t) const {
        const long double x = static_cast<long double>(t);
        return static_cast<float>(cubic * x * x * x + quadratic * x * x + linear * x + constant);
    }

    Polynomial* next = nullptr;  // not owned
    int32_t begin = 0;
    float cubic = 0.0f;
    float quadratic = 0.0f;
    float linear = 0.0f;
    float constant = 0.0f;
};
