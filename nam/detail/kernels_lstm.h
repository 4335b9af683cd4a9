// Part of the kernel bodies (see kernels_impl.h); included inside a variant's anonymous namespace.

// ---------------------------------------------------------------------------------------------------------------
// LSTM, one sample at a time through every layer. Each output is summed in the same order as the plain equations.

// Lane U of h in every lane.
template <int U, int H>
inline vf laneOf(vf h)
{
#if NAM_KERNEL_AVX2
    // When the units fill only the lower half, the in-half shuffle (shorter) will do: the upper half then holds
    // padding units, whose weights are zero.
    if constexpr (H <= 4)
        return (vf)_mm256_permute_ps((__m256)h, U * 0x55);
    else
        return (vf)_mm256_permutevar8x32_ps((__m256)h, _mm256_set1_epi32(U));
#else
    return (vf)_mm_shuffle_ps((__m128)h, (__m128)h, U * 0x55);
#endif
}

// Adds column U.. of the hidden part: w points at column U's gate i weights.
template <int U, int H>
inline void addHidden(const float* w, long P, vf h, vf& ai, vf& af, vf& ag, vf& ao)
{
    if constexpr (U < H) {
        const vf hu = laneOf<U, H>(h);
        ai += loadf(w) * hu;
        af += loadf(w + P) * hu;
        ag += loadf(w + 2 * P) * hu;
        ao += loadf(w + 3 * P) * hu;
        addHidden<U + 1, H>(w + 4 * P, P, h, ai, af, ag, ao);
    }
}

// One layer whose units fit one vector: the state stays in registers for the whole block, so nothing on the
// sample-to-sample path goes through memory. Same sums in the same order as the general kernel below.
template <int H>
void lstmOneVector(const LstmView& m, const float* const* in, float* const* out, int n)
{
    const LstmLayerView& L = m.layers[0];
    const int I = L.inputs;
    const long P = L.paddedHidden;
    const float* const w = L.w;
    const vf bi = loadf(L.bias), bf = loadf(L.bias + P), bg = loadf(L.bias + 2 * P), bo = loadf(L.bias + 3 * P);
    const float* const headW = m.headW;
    const float* const headB = m.headB;
    const int outputs = m.outputs;
    vf h = loadf(L.h);
    vf c = loadf(L.c);
    vi guessG = splati(0), guessC = splati(0);
    for (int t = 0; t < n; ++t) {
        const vf x0 = splat(in[0][t]);
        vf ai = loadf(w) * x0;
        vf af = loadf(w + P) * x0;
        vf ag = loadf(w + 2 * P) * x0;
        vf ao = loadf(w + 3 * P) * x0;
        const float* wc = w;
        for (int i = 1; i < I; ++i) {
            wc += 4 * P;
            const vf xi = splat(in[i][t]);
            ai += loadf(wc) * xi;
            af += loadf(wc + P) * xi;
            ag += loadf(wc + 2 * P) * xi;
            ao += loadf(wc + 3 * P) * xi;
        }
        addHidden<0, H>(wc + 4 * P, P, h, ai, af, ag, ao);
        ai += bi;
        af += bf;
        ag += bg;
        ao += bo;
        // The tanh chain comes first in line for the execution units (measured: sigmoids first cost a tenth);
        // the gates of units that fill half a vector share their divisions.
        const vf tg = tanhLanesT<true, true>(ag, guessG);
        if constexpr (2 * H <= VF) {
            const vf sif = sigmoidLowHalves(ai, af);
            const vf so = sigmoidLowHalf(ao);
            c = upperHalf(sif) * c + sif * tg;
            h = so * tanhLanesT<true, true>(c, guessC);
        } else {
            const vf si = sigmoidLanes(ai), sf = sigmoidLanes(af), so = sigmoidLanes(ao);
            c = sf * c + si * tg;
            h = so * tanhLanesT<true, true>(c, guessC);
        }
        for (int o = 0; o < outputs; ++o) {
            const float* wo = headW + static_cast<long>(o) * H;
            float y = wo[0] * h[0];
            for (int u = 1; u < H; ++u)
                y += wo[u] * h[u];
            out[o][t] = y + headB[o];
        }
    }
    storef(L.h, h);
    storef(L.c, c);
}

void lstm(const LstmView& m, const float* const* in, float* const* out, int n)
{
    if (m.numLayers == 1 && m.layers[0].hidden <= VF) {
        switch (m.layers[0].hidden) {
        case 1: return lstmOneVector<1>(m, in, out, n);
        case 2: return lstmOneVector<2>(m, in, out, n);
        case 3: return lstmOneVector<3>(m, in, out, n);
        case 4: return lstmOneVector<4>(m, in, out, n);
#if NAM_KERNEL_AVX2
        case 5: return lstmOneVector<5>(m, in, out, n);
        case 6: return lstmOneVector<6>(m, in, out, n);
        case 7: return lstmOneVector<7>(m, in, out, n);
        case 8: return lstmOneVector<8>(m, in, out, n);
#endif
        default: break;
        }
    }
    float* v = m.v;
    for (int t = 0; t < n; ++t) {
        const float* x = nullptr;
        for (int l = 0; l < m.numLayers; ++l) {
            const LstmLayerView& L = m.layers[l];
            const int H = L.hidden;
            const int I = L.inputs;
            const long P = L.paddedHidden;
            if (l == 0) {
                for (int i = 0; i < I; ++i)
                    v[i] = in[i][t];
            } else {
                for (int i = 0; i < I; ++i)
                    v[i] = x[i];
            }
            for (int u = 0; u < H; ++u)
                v[I + u] = L.h[u];
            const int cols = I + H;
            // Units in vectors: a_q = W_q [x; h] + b_q for the gates q = i, f, g, o, then the cell update.
            for (long j = 0; j < H; j += VF) {
                const float* w = L.w + j;
                vf ai = loadf(w) * v[0];
                vf af = loadf(w + P) * v[0];
                vf ag = loadf(w + 2 * P) * v[0];
                vf ao = loadf(w + 3 * P) * v[0];
                for (int c = 1; c < cols; ++c) {
                    w += 4 * P;
                    const float vc = v[c];
                    ai += loadf(w) * vc;
                    af += loadf(w + P) * vc;
                    ag += loadf(w + 2 * P) * vc;
                    ao += loadf(w + 3 * P) * vc;
                }
                const float* b = L.bias + j;
                ai += loadf(b);
                af += loadf(b + P);
                ag += loadf(b + 2 * P);
                ao += loadf(b + 3 * P);
                vi unused = splati(0);
                const vf tg = tanhLanesT<true, false>(ag, unused);
                const vf cell = sigmoidLanes(af) * loadf(L.c + j) + sigmoidLanes(ai) * tg;
                storef(L.c + j, cell);
                const vf tc = tanhLanesT<true, false>(cell, unused);
                storef(L.h + j, sigmoidLanes(ao) * tc);
            }
            x = L.h;
        }
        const int H = m.layers[m.numLayers - 1].hidden;
        for (int o = 0; o < m.outputs; ++o) {
            const float* w = m.headW + static_cast<long>(o) * H;
            float y = w[0] * x[0];
            for (int u = 1; u < H; ++u)
                y += w[u] * x[u];
            out[o][t] = y + m.headB[o];
        }
    }
}

