// Part of the kernel bodies (see kernels_impl.h); included inside a variant's anonymous namespace.

// ---------------------------------------------------------------------------------------------------------------
// Matrix times a block of frames.

// What is added to each finished sum of one output row, in this order (see DenseTail in kernels.h). The steps are
// template flags so that each variant keeps only its own pointers in registers.
template <bool kBias, bool kMix, bool kResidual>
struct FinishRow {
    float bias = 0.0f, mixW = 0.0f;
    const float* mixX = nullptr;
    const float* residual = nullptr;
    vf apply(vf a, int t) const
    {
        if (kBias)
            a = a + bias;
        if (kMix)
            a = a + loadf(mixX + t) * mixW;
        if (kResidual)
            a = loadf(residual + t) + a;
        return a;
    }
    float apply(float a, int t) const
    {
        if (kBias)
            a = a + bias;
        if (kMix)
            a = a + mixX[t] * mixW;
        if (kResidual)
            a = residual[t] + a;
        return a;
    }
};

template <bool kBias, bool kMix, bool kResidual>
struct Finish {
    const DenseTail& tail;
    FinishRow<kBias, kMix, kResidual> row(int r) const
    {
        FinishRow<kBias, kMix, kResidual> f;
        if (kBias)
            f.bias = tail.bias[r];
        if (kMix) {
            f.mixW = tail.mixW[r];
            f.mixX = tail.mixX;
        }
        if (kResidual)
            f.residual = tail.residual + r * tail.residualStride;
        return f;
    }
};

// Plain sums: nothing added.
struct NoFinishRow {
    vf apply(vf a, int) const { return a; }
    float apply(float a, int) const { return a; }
};
struct NoFinish {
    NoFinishRow row(int) const { return {}; }
};

// Two rows at a time over 4 vectors of frames: each loaded input vector serves both rows.
template <typename F>
void denseTwoRows(const float* w0, const float* w1, int cols, const float* x, long xStride, float* o0, float* o1,
                  int n4, bool accumulate, const F& f0, const F& f1)
{
    for (int t = 0; t < n4; t += 4 * VF) {
        const float* xc = x + t;
        vf x0 = loadf(xc), x1 = loadf(xc + VF), x2 = loadf(xc + 2 * VF), x3 = loadf(xc + 3 * VF);
        vf a0 = x0 * w0[0], a1 = x1 * w0[0], a2 = x2 * w0[0], a3 = x3 * w0[0];
        vf b0 = x0 * w1[0], b1 = x1 * w1[0], b2 = x2 * w1[0], b3 = x3 * w1[0];
        for (int c = 1; c < cols; ++c) {
            xc += xStride;
            x0 = loadf(xc);
            x1 = loadf(xc + VF);
            x2 = loadf(xc + 2 * VF);
            x3 = loadf(xc + 3 * VF);
            const float u = w0[c], v = w1[c];
            a0 += x0 * u;
            a1 += x1 * u;
            a2 += x2 * u;
            a3 += x3 * u;
            b0 += x0 * v;
            b1 += x1 * v;
            b2 += x2 * v;
            b3 += x3 * v;
        }
        if (accumulate) {
            a0 = loadf(o0 + t) + a0;
            a1 = loadf(o0 + t + VF) + a1;
            a2 = loadf(o0 + t + 2 * VF) + a2;
            a3 = loadf(o0 + t + 3 * VF) + a3;
            b0 = loadf(o1 + t) + b0;
            b1 = loadf(o1 + t + VF) + b1;
            b2 = loadf(o1 + t + 2 * VF) + b2;
            b3 = loadf(o1 + t + 3 * VF) + b3;
        }
        a0 = f0.apply(a0, t);
        a1 = f0.apply(a1, t + VF);
        a2 = f0.apply(a2, t + 2 * VF);
        a3 = f0.apply(a3, t + 3 * VF);
        b0 = f1.apply(b0, t);
        b1 = f1.apply(b1, t + VF);
        b2 = f1.apply(b2, t + 2 * VF);
        b3 = f1.apply(b3, t + 3 * VF);
        storef(o0 + t, a0);
        storef(o0 + t + VF, a1);
        storef(o0 + t + 2 * VF, a2);
        storef(o0 + t + 3 * VF, a3);
        storef(o1 + t, b0);
        storef(o1 + t + VF, b1);
        storef(o1 + t + 2 * VF, b2);
        storef(o1 + t + 3 * VF, b3);
    }
}

template <typename F>
void denseRows(const float* w, int rows, int cols, const float* x, long xStride, float* out, long outStride, int n,
               bool accumulate, const F& finish)
{
    const int n4 = n / (4 * VF) * (4 * VF);
    int pairs = 0;
    if (n4 > 0) {
        for (; pairs + 2 <= rows; pairs += 2) {
            denseTwoRows(w + static_cast<long>(pairs) * cols, w + static_cast<long>(pairs + 1) * cols, cols, x, xStride,
                         out + pairs * outStride, out + (pairs + 1) * outStride, n4, accumulate, finish.row(pairs),
                         finish.row(pairs + 1));
        }
    }
    for (int r = 0; r < rows; ++r) {
        const float* wr = w + static_cast<long>(r) * cols;
        float* o = out + r * outStride;
        const auto f = finish.row(r);
        int t = r < pairs ? n4 : 0;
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
            a0 = f.apply(a0, t);
            a1 = f.apply(a1, t + VF);
            a2 = f.apply(a2, t + 2 * VF);
            a3 = f.apply(a3, t + 3 * VF);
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
            storef(o + t, f.apply(a, t));
        }
        for (; t < n; ++t) {
            const float* xc = x + t;
            float a = xc[0] * wr[0];
            for (int c = 1; c < cols; ++c) {
                xc += xStride;
                a += xc[0] * wr[c];
            }
            o[t] = f.apply(accumulate ? o[t] + a : a, t);
        }
    }
}

void dense(const float* w, int rows, int cols, const float* x, long xStride, float* out, long outStride, int n,
           bool accumulate)
{
    denseRows(w, rows, cols, x, xStride, out, outStride, n, accumulate, NoFinish{});
}

void denseTail(const float* w, int rows, int cols, const float* x, long xStride, float* out, long outStride, int n,
               bool accumulate, const DenseTail& tail)
{
    const auto run = [&](auto finish) { denseRows(w, rows, cols, x, xStride, out, outStride, n, accumulate, finish); };
    const bool residual = tail.residual != nullptr;
    if (tail.bias != nullptr) {
        if (tail.mixX != nullptr)
            residual ? run(Finish<true, true, true>{tail}) : run(Finish<true, true, false>{tail});
        else
            residual ? run(Finish<true, false, true>{tail}) : run(Finish<true, false, false>{tail});
    } else {
        if (tail.mixX != nullptr)
            residual ? run(Finish<false, true, true>{tail}) : run(Finish<false, true, false>{tail});
        else
            residual ? run(Finish<false, false, true>{tail}) : run(NoFinish{});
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

void denseColumns(const float* wT, int rowsPadded, int rows, int cols, const float* x, long xStride, float* out,
                  long outStride, int n, bool accumulate)
{
    for (int t = 0; t < n; ++t) {
        for (int r = 0; r < rows; r += VF) {
            const float* w = wT + r;
            const float* xc = x + t;
            vf a = loadf(w) * xc[0];
            for (int c = 1; c < cols; ++c) {
                w += rowsPadded;
                xc += xStride;
                a += loadf(w) * xc[0];
            }
            float* o = out + r * outStride + t;
            if (outStride == 1 && r + VF <= rows) {
                if (accumulate)
                    a = loadf(o) + a;
                storef(o, a);
            } else {
                const int m = rows - r < VF ? rows - r : VF;
                for (int i = 0; i < m; ++i)
                    o[i * outStride] = accumulate ? o[i * outStride] + a[i] : a[i];
            }
        }
    }
}

void addBias(float* out, long outStride, int rows, int n, const float* bias)
{
    if (n == 1 && outStride == 1) {
        add(out, bias, rows);
        return;
    }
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

