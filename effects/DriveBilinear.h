#pragma once

// Bilinear transform of an analog transfer function given as coefficients of s^0..s^N: with s = K (1 - z^-1) /
// (1 + z^-1) and K = 2 x rate, the z^-k coefficient is the sum over j of c_j K^j times the z^-k coefficient of
// (1 - z^-1)^j (1 + z^-1)^(N - j).

namespace veltrane::fx
{
// weights[k][j]: the factor that carries s^j's coefficient into the z^-k coefficient.
template <int N>
void bilinearWeights(double rate, double (&weights)[N + 1][N + 1])
{
    const double k = 2.0 * rate;
    double power = 1.0;
    for (int j = 0; j <= N; ++j)
    {
        // Expand (1 - z^-1)^j (1 + z^-1)^(N - j) by repeated multiplication.
        double poly[N + 1] = {1.0};
        for (int a = 0; a < N; ++a)
        {
            const double sign = a < j ? -1.0 : 1.0;
            for (int b = a + 1; b > 0; --b)
                poly[b] += sign * poly[b - 1];
        }
        for (int row = 0; row <= N; ++row)
            weights[row][j] = poly[row] * power;
        power *= k;
    }
}

// Digital coefficients for a fixed analog polynomial c[0..N].
template <int N>
void bilinearFixed(const double (&analog)[N + 1], double rate, double (&digital)[N + 1])
{
    double weights[N + 1][N + 1];
    bilinearWeights<N>(rate, weights);
    for (int row = 0; row <= N; ++row)
    {
        digital[row] = 0.0;
        for (int j = 0; j <= N; ++j)
            digital[row] += weights[row][j] * analog[j];
    }
}

// Digital coefficients, each a polynomial in the controls, for analog[s power][monomial] with M monomials.
template <int N, int M>
void bilinearPolynomial(const double (&analog)[N + 1][M], double rate, double (&digital)[N + 1][M])
{
    double weights[N + 1][N + 1];
    bilinearWeights<N>(rate, weights);
    for (int row = 0; row <= N; ++row)
        for (int m = 0; m < M; ++m)
        {
            digital[row][m] = 0.0;
            for (int j = 0; j <= N; ++j)
                digital[row][m] += weights[row][j] * analog[j][m];
        }
}
} // namespace veltrane::fx
