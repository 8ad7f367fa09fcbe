/*
 * Fits coefficients to rows that are folded into running sums as they arrive, so memory does not
 * grow with their number. Add updates the sums; Solve works on a copy of them, so it may be called
 * at any point and more rows added afterwards.
 */
#include "machine/autotune/LeastSquares.h"

#include <cmath>
#include <utility>

namespace velmora::machine::autotune {

template <std::size_t N>
void LeastSquares<N>::Add(const std::array<double, N>& row, double target) {
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j) {
            normal_[i][j] += row[i] * row[j];
        }
        right_[i] += row[i] * target;
    }
    targetSquares_ += target * target;
    targetSum_ += target;
    ++rows_;
}

template <std::size_t N>
std::optional<typename LeastSquares<N>::Solution> LeastSquares<N>::Solve() const {
    if (rows_ < N) {
        return std::nullopt;
    }
    std::array<double, N> scale{};
    for (std::size_t i = 0; i < N; ++i) {
        // Scaling brings the diagonal to 1, which lets one singularity threshold suit columns of
        // any size. A column of zeros leaves its coefficient undetermined, hence no solution.
        scale[i] = normal_[i][i] > 0.0 ? 1.0 / std::sqrt(normal_[i][i]) : 0.0;
        if (scale[i] == 0.0) {
            return std::nullopt;
        }
    }
    // Gaussian elimination with partial pivoting on the scaled system.
    std::array<std::array<double, N + 1>, N> m{};
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j) {
            m[i][j] = normal_[i][j] * scale[i] * scale[j];
        }
        m[i][N] = right_[i] * scale[i];
    }
    constexpr double kSingular = 1e-12;
    for (std::size_t col = 0; col < N; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < N; ++r) {
            if (std::abs(m[r][col]) > std::abs(m[pivot][col])) {
                pivot = r;
            }
        }
        if (std::abs(m[pivot][col]) < kSingular) {
            return std::nullopt;
        }
        std::swap(m[col], m[pivot]);
        // Rows above the pivot are cleared too, so the matrix ends up diagonal and needs no back
        // substitution.
        for (std::size_t r = 0; r < N; ++r) {
            if (r != col) {
                const double f = m[r][col] / m[col][col];
                for (std::size_t c = col; c <= N; ++c) {
                    m[r][c] -= f * m[col][c];
                }
            }
        }
    }
    Solution s;
    double fitted = 0.0; // sum of (coefficients . row) * target, by the normal equations
    for (std::size_t i = 0; i < N; ++i) {
        s.coefficients[i] = m[i][N] / m[i][i] * scale[i];
        fitted += s.coefficients[i] * right_[i];
    }
    const double n = static_cast<double>(rows_);
    const double variation = targetSquares_ - targetSum_ * targetSum_ / n;
    // The residual's squares: |y|^2 - c . X'y at the solution.
    const double residual = targetSquares_ - fitted;
    // Measured about the target's mean: targets 1, 1, 3, 3 vary by 20 - 64 / 4 = 4, so a residual
    // of 1 gives 0.75. A constant target reports 0.
    s.explained = variation > 0.0 ? 1.0 - residual / variation : 0.0;
    return s;
}

// The member bodies live in this source file, so another N needs its own instantiation here to
// link.
template class LeastSquares<4>;

} // namespace velmora::machine::autotune
