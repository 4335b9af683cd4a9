// Kernel bodies, included once per instruction-set variant inside that variant's namespace (see kernels.h).
// The including file defines NAM_KERNEL_AVX2 (0 or 1) and includes the intrinsics header first.
// Everything here has internal linkage and uses no library templates, so nothing compiled for AVX2 can be merged
// into code that runs on other CPUs.

namespace {

#if NAM_KERNEL_AVX2
constexpr int kFloatBytes = 32;
constexpr int kDoubleBytes = 32;
#else
constexpr int kFloatBytes = 16;
constexpr int kDoubleBytes = 16;
#endif

typedef float vf __attribute__((vector_size(kFloatBytes)));
typedef double vd __attribute__((vector_size(kDoubleBytes)));
typedef long long vl __attribute__((vector_size(kDoubleBytes)));
typedef unsigned vu __attribute__((vector_size(kFloatBytes)));
typedef int vi __attribute__((vector_size(kFloatBytes)));

constexpr int VF = kFloatBytes / 4;
constexpr int VD = kDoubleBytes / 8;

inline vf loadf(const float* p)
{
    vf v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void storef(float* p, vf v) { __builtin_memcpy(p, &v, sizeof v); }

inline vf splat(float s)
{
    vf v;
    for (int i = 0; i < VF; ++i)
        v[i] = s;
    return v;
}

inline vd splatd(double s)
{
    vd v;
    for (int i = 0; i < VD; ++i)
        v[i] = s;
    return v;
}

#if NAM_KERNEL_AVX2
inline vd loadAsDouble(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
inline void storeAsFloat(float* p, vd d) { _mm_storeu_ps(p, _mm256_cvtpd_ps(d)); }
#else
inline vd loadAsDouble(const float* p)
{
    return _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)));
}
inline void storeAsFloat(float* p, vd d) { _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(d)); }
#endif

inline vd select(vl mask, vd a, vd b) { return (vd)(((vl)a & mask) | ((vl)b & ~mask)); }
inline vf selectf(vi mask, vf a, vf b) { return (vf)(((vi)a & mask) | ((vi)b & ~mask)); }
inline vi selecti(vi mask, vi a, vi b) { return (a & mask) | (b & ~mask); }
inline vi splati(int s)
{
    vi v;
    for (int i = 0; i < VF; ++i)
        v[i] = s;
    return v;
}
inline vf fromBits(vu u) { return (vf)u; }
inline vu toBits(vf f) { return (vu)f; }

// ---------------------------------------------------------------------------------------------------------------
// Matrix times a block of frames.

void dense(const float* w, int rows, int cols, const float* x, long xStride, float* out, long outStride, int n,
           bool accumulate)
{
    for (int r = 0; r < rows; ++r) {
        const float* wr = w + static_cast<long>(r) * cols;
        float* o = out + r * outStride;
        int t = 0;
        for (; t + 4 * VF <= n; t += 4 * VF) {
            const float* xc = x + t;
            vf a0 = loadf(xc) * wr[0];
            vf a1 = loadf(xc + VF) * wr[0];
            vf a2 = loadf(xc + 2 * VF) * wr[0];
            vf a3 = loadf(xc + 3 * VF) * wr[0];
            for (int c = 1; c < cols; ++c) {
                xc += xStride;
                const float wc = wr[c];
                a0 += loadf(xc) * wc;
                a1 += loadf(xc + VF) * wc;
                a2 += loadf(xc + 2 * VF) * wc;
                a3 += loadf(xc + 3 * VF) * wc;
            }
            if (accumulate) {
                a0 = loadf(o + t) + a0;
                a1 = loadf(o + t + VF) + a1;
                a2 = loadf(o + t + 2 * VF) + a2;
                a3 = loadf(o + t + 3 * VF) + a3;
            }
            storef(o + t, a0);
            storef(o + t + VF, a1);
            storef(o + t + 2 * VF, a2);
            storef(o + t + 3 * VF, a3);
        }
        for (; t + VF <= n; t += VF) {
            const float* xc = x + t;
            vf a = loadf(xc) * wr[0];
            for (int c = 1; c < cols; ++c) {
                xc += xStride;
                a += loadf(xc) * wr[c];
            }
            if (accumulate)
                a = loadf(o + t) + a;
            storef(o + t, a);
        }
        for (; t < n; ++t) {
            const float* xc = x + t;
            float a = xc[0] * wr[0];
            for (int c = 1; c < cols; ++c) {
                xc += xStride;
                a += xc[0] * wr[c];
            }
            o[t] = accumulate ? o[t] + a : a;
        }
    }
}

void addBias(float* out, long outStride, int rows, int n, const float* bias)
{
    for (int r = 0; r < rows; ++r) {
        float* o = out + r * outStride;
        const float b = bias[r];
        int t = 0;
        for (; t + VF <= n; t += VF)
            storef(o + t, loadf(o + t) + b);
        for (; t < n; ++t)
            o[t] = o[t] + b;
    }
}

void add(float* dst, const float* src, int n)
{
    int t = 0;
    for (; t + VF <= n; t += VF)
        storef(dst + t, loadf(dst + t) + loadf(src + t));
    for (; t < n; ++t)
        dst[t] = dst[t] + src[t];
}

void multiply(float* dst, const float* src, int n)
{
    int t = 0;
    for (; t + VF <= n; t += VF)
        storef(dst + t, loadf(dst + t) * loadf(src + t));
    for (; t < n; ++t)
        dst[t] = dst[t] * src[t];
}

void film(float* x, const float* scale, const float* shift, int n)
{
    int t = 0;
    if (shift != nullptr) {
        for (; t + VF <= n; t += VF)
            storef(x + t, loadf(x + t) * loadf(scale + t) + loadf(shift + t));
        for (; t < n; ++t)
            x[t] = x[t] * scale[t] + shift[t];
    } else {
        for (; t + VF <= n; t += VF)
            storef(x + t, loadf(x + t) * loadf(scale + t));
        for (; t < n; ++t)
            x[t] = x[t] * scale[t];
    }
}

void blend(float* z, const float* a, const float* alpha, int n)
{
    int t = 0;
    for (; t + VF <= n; t += VF) {
        const vf al = loadf(alpha + t);
        storef(z + t, al * loadf(a + t) + (1.0f - al) * loadf(z + t));
    }
    for (; t < n; ++t)
        z[t] = alpha[t] * a[t] + (1.0f - alpha[t]) * z[t];
}

void scale(float* x, float s, int n)
{
    int t = 0;
    for (; t + VF <= n; t += VF)
        storef(x + t, loadf(x + t) * s);
    for (; t < n; ++t)
        x[t] = x[t] * s;
}

// ---------------------------------------------------------------------------------------------------------------
// Transcendental functions in double precision, rounded once to float.

// exp(v) for |v| <= 105: v = k ln2 + r with |r| <= ln2/2, exp(r) by its Taylor series to r^13 (truncation below
// 2e-16), times 2^k built in the exponent bits. NaN passes through.
inline vd expd(vd v)
{
    const double magic = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const long long magicBits = 0x4338000000000000LL;
    const double ln2Hi = 6.93147180369123816490e-01; // ln 2 split so that k * ln2Hi is exact
    const double ln2Lo = 1.90821492927058770002e-10;
    const vd m = v * 1.4426950408889634 + magic;
    const vd k = m - magic;
    const vl ki = (vl)m - magicBits;
    vd r = v - k * ln2Hi;
    r = r - k * ln2Lo;
    vd p = splatd(1.0 / 6227020800.0);
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    const vl twoK = (ki + 1023) << 52;
    return p * (vd)twoK;
}

inline vd clampd(vd v, double lo, double hi)
{
    v = select(v > hi, splatd(hi), v); // comparisons are false for NaN, so NaN stays
    return select(v < lo, splatd(lo), v);
}

// ---------------------------------------------------------------------------------------------------------------
// tanh in float, bit for bit the C library's tanhf (checked on every float input), so trained models that were
// verified with it play identically. The method and constants are fdlibm's tanhf/expm1f:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunPro, a Sun Microsystems, Inc. business. Permission to use, copy, modify, and distribute this
//   software is freely granted, provided that this notice is preserved.
// Every branch of the scalar code is computed for all lanes and the right one selected.

// expm1 for the arguments tanh passes: v in (-2, 0) or [2, 44).
inline vf expm1Lanes(vf v)
{
    const float ln2Hi = 6.9313812256e-01f, ln2Lo = 9.0580006145e-06f, invLn2 = 1.4426950216e+00f;
    const float Q1 = -3.3333335072e-02f, Q2 = 1.5873016091e-03f, Q3 = -7.9365076090e-05f, Q4 = 4.0082177293e-06f,
                Q5 = -2.0109921195e-07f;
    const vu hx = toBits(v) & 0x7fffffffu;
    const vi negative = v < 0.0f;
    const vf zero = splat(0.0f);

    // Argument reduction v = k ln2 + r (+ c), k = 0 near zero, +-1 a little further out, rounded beyond.
    const vi nearZero = (vi)(hx <= 0x3eb17218u);
    const vi nearOne = (vi)(hx < 0x3F851592u) & ~nearZero;
    const vi kRounded = __builtin_convertvector(v * invLn2 + selectf(negative, splat(-0.5f), splat(0.5f)), vi);
    const vf tRounded = __builtin_convertvector(kRounded, vf);
    vi k = selecti(nearOne, selecti(negative, splati(-1), splati(1)), kRounded);
    k = selecti(nearZero, splati(0), k);
    vf hi = selectf(nearOne, selectf(negative, v + ln2Hi, v - ln2Hi), v - tRounded * ln2Hi);
    vf lo = selectf(nearOne, selectf(negative, splat(-ln2Lo), splat(ln2Lo)), tRounded * ln2Lo);
    hi = selectf(nearZero, v, hi);
    lo = selectf(nearZero, zero, lo);
    const vf r = hi - lo;
    const vf c = (hi - r) - lo;

    const vf hfx = r * 0.5f;
    const vf hxs = r * hfx;
    const vf r1 = 1.0f + hxs * (Q1 + hxs * (Q2 + hxs * (Q3 + hxs * (Q4 + hxs * Q5))));
    const vf t = 3.0f - r1 * hfx;
    vf e = hxs * ((r1 - t) / (6.0f - r * t));

    const vf resZero = r - (r * e - hxs);
    e = (r * (e - c) - c);
    e = e - hxs;
    const vf resMinusOne = 0.5f * (r - e) - 0.5f;
    const vf resPlusOne = selectf(r < -0.25f, -2.0f * (e - (r + 0.5f)), 1.0f + 2.0f * (r - e));
    const vu kShift = (vu)k << 23;
    const vf resFar = fromBits(toBits(1.0f - (e - r)) + kShift) - 1.0f;
    const vf twoMinusK = fromBits((0x7fu - (vu)k) << 23);
    const vf resMid = fromBits(toBits((1.0f - twoMinusK) - (e - r)) + kShift);
    const vf resHigh = fromBits(toBits((r - (e + twoMinusK)) + 1.0f) + kShift);

    vf res = resHigh;
    res = selectf(k < 23, resMid, res);
    res = selectf((k <= -2) | (k > 56), resFar, res);
    res = selectf(k == 1, resPlusOne, res);
    res = selectf(k == -1, resMinusOne, res);
    res = selectf(k == 0, resZero, res);
    return selectf((vi)(hx < 0x33000000u), v, res);
}

inline vf tanhLanes(vf x)
{
    const vu ix = toBits(x) & 0x7fffffffu;
    const vf ax = fromBits(ix);
    const vi large = (vi)(ix >= 0x3f800000u); // |x| >= 1
    const vf t = expm1Lanes(selectf(large, ax * 2.0f, ax * -2.0f));
    const vf d = t + 2.0f;
    vf z = selectf(large, 1.0f - 2.0f / d, -t / d);
    z = selectf((vi)(ix >= 0x41b00000u), splat(1.0f), z); // |x| >= 22
    z = fromBits(toBits(z) ^ (toBits(x) & 0x80000000u));
    z = selectf((vi)(ix < 0x24000000u), x, z);             // tiny: x itself
    const vf inf = fromBits(toBits(splat(1.0f)) | (toBits(x) & 0x80000000u));
    z = selectf((vi)(ix == 0x7f800000u), inf, z);
    return selectf((vi)(ix > 0x7f800000u), x + x, z);
}

template <typename F>
inline void mapDouble(float* x, int n, F f)
{
    int t = 0;
    for (; t + VD <= n; t += VD)
        storeAsFloat(x + t, f(loadAsDouble(x + t)));
    if (t < n) {
        float tmp[VD] = {};
        for (int i = 0; t + i < n; ++i)
            tmp[i] = x[t + i];
        storeAsFloat(tmp, f(loadAsDouble(tmp)));
        for (int i = 0; t + i < n; ++i)
            x[t + i] = tmp[i];
    }
}

void tanhKernel(float* x, int n)
{
    int t = 0;
    for (; t + VF <= n; t += VF)
        storef(x + t, tanhLanes(loadf(x + t)));
    if (t < n) {
        float tmp[VF] = {};
        for (int i = 0; t + i < n; ++i)
            tmp[i] = x[t + i];
        storef(tmp, tanhLanes(loadf(tmp)));
        for (int i = 0; t + i < n; ++i)
            x[t + i] = tmp[i];
    }
}

// exp(-x) rounded to float, then 1 / (1 + e) in float.
void sigmoid(float* x, int n)
{
    mapDouble(x, n, [](vd v) { return expd(clampd(-v, -105.0, 105.0)); });
    int t = 0;
    for (; t + VF <= n; t += VF)
        storef(x + t, 1.0f / (1.0f + loadf(x + t)));
    for (; t < n; ++t)
        x[t] = 1.0f / (1.0f + x[t]);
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

} // namespace

const Kernels& table()
{
    static const Kernels k = {dense, addBias, add, multiply, film, blend, scale, tanhKernel, sigmoid, silu, fastTanh};
    return k;
}
