// Part of the kernel bodies (see kernels_impl.h); included inside a variant's anonymous namespace.

// ---------------------------------------------------------------------------------------------------------------
// exp in float as the C library computes it (differs from its expf on 2 of the 2^32 inputs, by one ulp): in double,
// exp(x) = 2^(k/32) 2^(r/32) with a table of 2^(i/32) and a cubic. Method and constants of the ARM optimized-routines
// expf (MIT licence), as used by glibc.

typedef unsigned long long vul __attribute__((vector_size(kDoubleBytes)));

// Bits of 2^(i/32), minus i << 47 so that adding k << 47 yields 2^(k/32).
constexpr unsigned long long kExp2Table[32] = {
    0x3ff0000000000000ULL, 0x3fefd9b0d3158574ULL, 0x3fefb5586cf9890fULL, 0x3fef9301d0125b51ULL,
    0x3fef72b83c7d517bULL, 0x3fef54873168b9aaULL, 0x3fef387a6e756238ULL, 0x3fef1e9df51fdee1ULL,
    0x3fef06fe0a31b715ULL, 0x3feef1a7373aa9cbULL, 0x3feedea64c123422ULL, 0x3feece086061892dULL,
    0x3feebfdad5362a27ULL, 0x3feeb42b569d4f82ULL, 0x3feeab07dd485429ULL, 0x3feea47eb03a5585ULL,
    0x3feea09e667f3bcdULL, 0x3fee9f75e8ec5f74ULL, 0x3feea11473eb0187ULL, 0x3feea589994cce13ULL,
    0x3feeace5422aa0dbULL, 0x3feeb737b0cdc5e5ULL, 0x3feec49182a3f090ULL, 0x3feed503b23e255dULL,
    0x3feee89f995ad3adULL, 0x3feeff76f2fb5e47ULL, 0x3fef199bdd85529cULL, 0x3fef3720dcef9069ULL,
    0x3fef5818dcfba487ULL, 0x3fef7c97337b9b5fULL, 0x3fefa4afa2a490daULL, 0x3fefd0765b6e4540ULL,
};

// x holds floats widened to double; the result is to be rounded to float.
inline vd expfLanes(vd x)
{
    const double invLn2N = 0x1.71547652b82fep+0 * 32;
    const double shift = 0x1.8p+52;
    const double c0 = 0x1.c6af84b912394p-5 / 32 / 32 / 32;
    const double c1 = 0x1.ebfce50fac4f3p-3 / 32 / 32;
    const double c2 = 0x1.62e42ff0c52d6p-1 / 32;
    const vd z = x * invLn2N;
    vd kd = z + shift;
    const vul ki = (vul)kd;
    kd = kd - shift;
    const vd r = z - kd;
    vul t;
    for (int i = 0; i < VD; ++i)
        t[i] = kExp2Table[ki[i] & 31];
    t += ki << 47;
    const vd s = (vd)t;
    const vd zz = c0 * r + c1;
    const vd r2 = r * r;
    vd y = c2 * r + 1.0;
    y = zz * r2 + y;
    y = y * s;
    y = select(x > 0x1.62e42ep6, splatd(__builtin_inf()), y); // overflow, +inf
    return select(x < -0x1.9fe368p6, splatd(0.0), y);         // underflow, -inf
}

// ---------------------------------------------------------------------------------------------------------------
// tanh in float, bit for bit the C library's tanhf (checked on every float input), so trained models that were
// verified with it play identically. The method and constants are fdlibm's tanhf/expm1f:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunPro, a Sun Microsystems, Inc. business. Permission to use, copy, modify, and distribute this
//   software is freely granted, provided that this notice is preserved.
// Every branch of the scalar code is computed for all lanes and the right one selected.

// Float to int toward zero; NaN and out-of-range lanes give INT_MIN (the instruction's defined result).
inline vi truncToInt(vf y)
{
#if NAM_KERNEL_AVX2
    return (vi)_mm256_cvttps_epi32((__m256)y);
#else
    return (vi)_mm_cvttps_epi32((__m128)y);
#endif
}

inline vf truncLanes(vf y)
{
#if NAM_KERNEL_AVX2
    return _mm256_round_ps(y, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
#else
    return __builtin_convertvector(truncToInt(y), vf);
#endif
}


// tanh through expm1, specialised to the arguments tanh passes it (v = -2|x| for |x| < 1, else 2|x| with |x| <= 22).
// In that domain the reduction's k is 0, -1, -2, -3 or 3..63; the shortcuts of the scalar code for tiny, huge and
// non-finite inputs are covered by the general path and by clamping |x| to 22. Checked against tanhf on every
// float input (tests/nam/KernelTest.cpp samples them; bench/nam/nam_tanh_check runs all 2^32).
namespace tanhf_detail {

constexpr float ln2Hi = 6.9313812256e-01f, ln2Lo = 9.0580006145e-06f, invLn2 = 1.4426950216e+00f;

// The rest of expm1(v) after the reduction v = k ln2 + r (c: the reduction's rounding error), then tanh from it, for
// lanes with |x| >= 1 (`large`) or below; nearZero lanes have k = 0, nearOne lanes k = -1.
inline vf finish(vf r, vf c, vi k, vi large, vi nearZero, vi nearOne, vu sign)
{
    const float Q1 = -3.3333335072e-02f, Q2 = 1.5873016091e-03f, Q3 = -7.9365076090e-05f, Q4 = 4.0082177293e-06f,
                Q5 = -2.0109921195e-07f;
    const vf hfx = r * 0.5f;
    const vf hxs = r * hfx;
    const vf r1 = 1.0f + hxs * (Q1 + hxs * (Q2 + hxs * (Q3 + hxs * (Q4 + hxs * Q5))));
    const vf t3 = 3.0f - r1 * hfx;
    const vf e = hxs * ((r1 - t3) / (6.0f - r * t3));

    const vf e2 = (r * (e - c) - c) - hxs;
    // k = 0: r - (r e - hxs). There c is exactly +0 (tf = 0 makes hi = r = v), so e2 is r e - hxs bit for bit.
    const vf d = r - e2;
    const vf resZero = d;
    const vf resMinusOne = 0.5f * d - 0.5f;
    // k >= 3: 2^k ((1 - 2^-k) - (e2 - r)); k <= -2: 2^k (1 - (e2 - r)) - 1.
    const vf base = selectf(large, 1.0f - fromBits((0x7fu - (vu)k) << 23), splat(1.0f));
    const vf scaled = fromBits(toBits(base - (e2 - r)) + ((vu)k << 23));
    const vf resOther = scaled - selectf(large, splat(0.0f), splat(1.0f));
    const vf t = selectf(nearZero, resZero, selectf(nearOne, resMinusOne, resOther));

    // |x| >= 1: 1 - 2 / (t + 2); else -t / (t + 2).
    const vf q = selectf(large, splat(2.0f), -t) / (t + 2.0f);
    return fromBits(toBits(selectf(large, 1.0f - q, q)) ^ sign);
}

} // namespace tanhf_detail

inline bool sameLanes(vi a, vi b)
{
#if NAM_KERNEL_AVX2
    return _mm256_movemask_epi8((__m256i)(a == b)) == -1;
#else
    return _mm_movemask_epi8((__m128i)(a == b)) == 0xffff;
#endif
}

inline bool anyLane(vi mask)
{
#if NAM_KERNEL_AVX2
    return !_mm256_testz_si256((__m256i)mask, (__m256i)mask);
#else
    return _mm_movemask_epi8((__m128i)mask) != 0;
#endif
}

// Two ways to shorten the dependency chain (what the LSTM waits on) by about a tenth, with the same results:
// - kBelowOne: when no lane has |x| >= 1, k comes from comparisons instead of the rounding;
// - kGuess: otherwise `guess` holds the k of each lane's previous input, which an LSTM's state seldom leaves from
//   one sample to the next: with the guess right the chain skips the rounding; wrong, k is taken as found and
//   becomes the next guess.
template <bool kBelowOne, bool kGuess>
inline vf tanhLanesT(vf x, vi& guess)
{
    using namespace tanhf_detail;
    const vi ix = (vi)(toBits(x) & 0x7fffffffu);
    const vu sign = toBits(x) & 0x80000000u;
    // Written as the one compare AVX2 has for integers (greater than), with the constant on the right side.
    const vi large = ix > 0x3f7fffff;              // |x| >= 1: v = 2|x|
    const vi nearZero = splati(0x3e317219) > ix;   // |v| <= ln2 / 2: k = 0
    const vi nearOne = splati(0x3f051592) > ix;    // |v| < 1.5 ln2: k = -1 (v is negative there)
    if (kBelowOne && !anyLane(large)) {
        // Below 1, k is 0, -1, then -2 up to the input 0x3f5dce9e and -3 from there; tf ln2Hi is exact.
        const vf v = fromBits((vu)ix) * -2.0f;
        const vi minusThree = ix > 0x3f5dce9d;
        const vf tfHi = selectf(nearZero, splat(0.0f),
                                selectf(nearOne, splat(-1.0f * ln2Hi),
                                        selectf(minusThree, splat(-3.0f * ln2Hi), splat(-2.0f * ln2Hi))));
        const vf lo = selectf(nearZero, splat(0.0f),
                              selectf(nearOne, splat(-1.0f * ln2Lo),
                                      selectf(minusThree, splat(-3.0f * ln2Lo), splat(-2.0f * ln2Lo))));
        const vi k = selecti(nearZero, splati(0), selecti(nearOne, splati(-1), selecti(minusThree, splati(-3), splati(-2))));
        const vf hi = v - tfHi;
        const vf r = hi - lo;
        return finish(r, (hi - r) - lo, k, splati(0), nearZero, nearOne, sign);
    }
    // min(22, NaN) is NaN, so NaN runs through and stays NaN.
#if NAM_KERNEL_AVX2
    const vf ax = _mm256_min_ps(splat(22.0f), fromBits((vu)ix));
#else
    const vf ax = _mm_min_ps(splat(22.0f), fromBits((vu)ix));
#endif
    const vf two = selectf(large, splat(2.0f), splat(-2.0f));
    const vf v = ax * two;

    // v invLn2 + 1/2 as (ax invLn2) 2 + 1/2: doubling is exact, so it rounds alike.
    vf tf = truncLanes(mulAddExact(ax * invLn2, two, selectf(large, splat(0.5f), splat(-0.5f))));
    tf = selectf(nearOne, splat(-1.0f), tf);
    tf = selectf(nearZero, splat(0.0f), tf);
    const vi k = truncToInt(tf);
    if (kGuess && __builtin_expect(sameLanes(k, guess), 1)) {
        const vf tg = __builtin_convertvector(guess, vf);
        const vf hi = mulAddExact(tg, splat(-ln2Hi), v);
        const vf lo = tg * ln2Lo;
        const vf r = hi - lo;
        return finish(r, (hi - r) - lo, guess, large, nearZero, nearOne, sign);
    }
    if (kGuess)
        guess = k;
    // tf ln2Hi is exact (tf has at most 6 bits, ln2Hi 17).
    const vf hi = mulAddExact(tf, splat(-ln2Hi), v);
    const vf lo = tf * ln2Lo;
    const vf r = hi - lo;
    return finish(r, (hi - r) - lo, k, large, nearZero, nearOne, sign);
}

inline vf tanhLanes(vf x)
{
    vi unused = splati(0);
    return tanhLanesT<false, false>(x, unused);
}

// exp(-x) in float for the lower half of the lanes, as sigmoidLanes computes it.
inline __m128 expNegLowHalf(vf x)
{
#if NAM_KERNEL_AVX2
    return _mm256_cvtpd_ps((__m256d)expfLanes((vd)_mm256_cvtps_pd(_mm256_castps256_ps128((__m256)-x))));
#else
    return _mm_cvtpd_ps((__m128d)expfLanes((vd)_mm_cvtps_pd((__m128)-x)));
#endif
}

// sigmoidLanes of the lower halves of a and b, in the lower and upper half: for units that fill half a vector.
inline vf sigmoidLowHalves(vf a, vf b)
{
#if NAM_KERNEL_AVX2
    const vf e = (vf)_mm256_set_m128(expNegLowHalf(b), expNegLowHalf(a));
#else
    const vf e = (vf)_mm_movelh_ps(expNegLowHalf(a), expNegLowHalf(b));
#endif
    return 1.0f / (1.0f + e);
}

// sigmoidLanes of the lower half of a (the upper half is 1/2).
inline vf sigmoidLowHalf(vf a)
{
#if NAM_KERNEL_AVX2
    const vf e = (vf)_mm256_set_m128(_mm_set1_ps(1.0f), expNegLowHalf(a));
#else
    const vf e = (vf)_mm_movelh_ps(expNegLowHalf(a), _mm_set1_ps(1.0f));
#endif
    return 1.0f / (1.0f + e);
}

// The upper half of v moved to the lower half.
inline vf upperHalf(vf v)
{
#if NAM_KERNEL_AVX2
    return (vf)_mm256_permute2f128_ps((__m256)v, (__m256)v, 0x11);
#else
    return (vf)_mm_movehl_ps((__m128)v, (__m128)v);
#endif
}

// 1 / (1 + exp(-x)) in float.
inline vf sigmoidLanes(vf x)
{
    const vf m = -x;
#if NAM_KERNEL_AVX2
    const __m128 lo = _mm256_cvtpd_ps((__m256d)expfLanes((vd)_mm256_cvtps_pd(_mm256_castps256_ps128((__m256)m))));
    const __m128 hi = _mm256_cvtpd_ps((__m256d)expfLanes((vd)_mm256_cvtps_pd(_mm256_extractf128_ps((__m256)m, 1))));
    const vf e = (vf)_mm256_set_m128(hi, lo);
#else
    const __m128 lo = _mm_cvtpd_ps((__m128d)expfLanes((vd)_mm_cvtps_pd((__m128)m)));
    const __m128 hi = _mm_cvtpd_ps((__m128d)expfLanes((vd)_mm_cvtps_pd(_mm_movehl_ps((__m128)m, (__m128)m))));
    const vf e = (vf)_mm_movelh_ps(lo, hi);
#endif
    return 1.0f / (1.0f + e);
}

template <typename F>
inline void mapLanes(float* x, int n, F f)
{
    int t = 0;
    for (; t + VF <= n; t += VF)
        storef(x + t, f(loadf(x + t)));
    if (t < n) {
        float tmp[VF] = {};
        for (int i = 0; t + i < n; ++i)
            tmp[i] = x[t + i];
        storef(tmp, f(loadf(tmp)));
        for (int i = 0; t + i < n; ++i)
            x[t + i] = tmp[i];
    }
}

void sigmoid(float* x, int n)
{
    mapLanes(x, n, [](vf v) { return sigmoidLanes(v); });
}

// Four vectors at a time: each is one long dependency chain, so independent ones are interleaved.
void tanhKernel(float* x, int n)
{
    int t = 0;
    for (; t + 4 * VF <= n; t += 4 * VF) {
        const vf a = tanhLanes(loadf(x + t));
        const vf b = tanhLanes(loadf(x + t + VF));
        const vf c = tanhLanes(loadf(x + t + 2 * VF));
        const vf d = tanhLanes(loadf(x + t + 3 * VF));
        storef(x + t, a);
        storef(x + t + VF, b);
        storef(x + t + 2 * VF, c);
        storef(x + t + 3 * VF, d);
    }
    mapLanes(x + t, n - t, [](vf v) { return tanhLanes(v); });
}

// Each vector guesses the k of the one before.
void tanhShortChain(float* x, int n)
{
    vi guess = splati(0);
    mapLanes(x, n, [&guess](vf v) { return tanhLanesT<true, true>(v, guess); });
}

void silu(float* x, int n)
{
    constexpr int kBlock = 64;
    float s[kBlock];
    for (int t = 0; t < n; t += kBlock) {
        const int m = n - t < kBlock ? n - t : kBlock;
        for (int i = 0; i < m; ++i)
            s[i] = x[t + i];
        sigmoid(s, m);
        multiply(x + t, s, m);
    }
}

// A rational approximation of tanh, evaluated in float in this exact order.
void fastTanh(float* x, int n)
{
    for (int t = 0; t < n; ++t) {
        const float v = x[t];
        const float a = v < 0.0f ? -v : v;
        const float v2 = v * v;
        const float num = v * (2.45550750702956f + 2.45550750702956f * a + (0.893229853513558f + 0.821226666969744f * a) * v2);
        float q = v + 0.814642734961073f * v * a;
        q = q < 0.0f ? -q : q;
        x[t] = num / (2.44506634652299f + (2.44506634652299f + v2) * q);
    }
}

