#pragma once
// The demo week's own random numbers: splitmix64, with every derived draw computed
// here, so that one seed gives the same week on every compiler and library.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tq::demo {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    // A generator for one part of the week, independent of how many numbers the
    // other parts draw.
    Rng fork(std::string_view purpose) const {
        std::uint64_t h = state_ ^ 0x9E3779B97F4A7C15ull;
        for (unsigned char c : purpose) h = (h ^ c) * 0x100000001B3ull;
        return Rng(mix(h));
    }

    std::uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ull;
        return mix(state_);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Uniform whole number in [lo, hi].
    int between(int lo, int hi) {
        return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(double p) { return uniform() < p; }
    // Standard normal (Box-Muller with our own logarithm and cosine calls only).
    double normal() {
        double u1 = uniform();
        double u2 = uniform();
        if (u1 < 1e-300) u1 = 1e-300;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
    double normal(double mean, double sd) { return mean + sd * normal(); }
    // Gumbel noise (for drawing a finishing order in proportion to strengths).
    double gumbel() {
        double u = uniform();
        if (u < 1e-300) u = 1e-300;
        return -std::log(-std::log(u) + 1e-300);
    }
    // An index drawn in proportion to the weights.
    std::size_t weighted(const std::vector<double>& weights) {
        double total = 0;
        for (double w : weights) total += w;
        double x = uniform() * total;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (x < weights[i]) return i;
            x -= weights[i];
        }
        return weights.empty() ? 0 : weights.size() - 1;
    }
    template <class T>
    const T& pick(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(between(0, static_cast<int>(v.size()) - 1))];
    }

private:
    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

} // namespace tq::demo
