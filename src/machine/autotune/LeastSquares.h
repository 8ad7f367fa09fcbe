#pragma once

// Ordinary least squares for a handful of unknowns: rows of regressors against a target, solved
// through the normal equations with every column scaled to its own size first (the fit's
// columns differ by many orders of magnitude).

#include <array>
#include <cstddef>
#include <optional>

namespace velmora::machine::autotune {

template <std::size_t N> class LeastSquares {
public:
    void Add(const std::array<double, N>& row, double target);
    // The coefficients, and the share of the target's variation they explain; none when the
    // columns do not tell the unknowns apart.
    struct Solution {
        std::array<double, N> coefficients{};
        double explained = 0.0;
    };
    std::optional<Solution> Solve() const;
    std::size_t Rows() const { return rows_; }

private:
    std::array<std::array<double, N>, N> normal_{};
    std::array<double, N> right_{};
    double targetSquares_ = 0.0;
    double targetSum_ = 0.0;
    std::size_t rows_ = 0;
};

extern template class LeastSquares<4>;

} // namespace velmora::machine::autotune
