// Part of the kernel bodies (see kernels_impl.h); included inside a variant's anonymous namespace.

// ---------------------------------------------------------------------------------------------------------------
// LSTM, one sample at a time through every layer. Each output is summed in the same order as the plain equations.

void lstm(const LstmView& m, const float* const* in, float* const* out, int n)
{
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
                const vf cell = sigmoidLanes(af) * loadf(L.c + j) + sigmoidLanes(ai) * tanhLanes(ag);
                storef(L.c + j, cell);
                storef(L.h + j, sigmoidLanes(ao) * tanhLanes(cell));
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

