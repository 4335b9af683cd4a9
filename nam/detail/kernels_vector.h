// Vector types and loads for the kernel bodies (see kernels_impl.h); included inside a variant's anonymous
// namespace, after NAM_KERNEL_AVX2 is defined.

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


// a * b + c for a product that is exact, so that fusing it changes no result (the AVX2 variant has FMA).
inline vf mulAddExact(vf a, vf b, vf c)
{
#if NAM_KERNEL_AVX2
    return (vf)_mm256_fmadd_ps((__m256)a, (__m256)b, (__m256)c);
#else
    return a * b + c;
#endif
}
