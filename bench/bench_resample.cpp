/* libcalvane's resampling families against OpenCV's cv::resize of the same
 * sizes and element type, single-threaded: the lens-shading case (a 17 x 13
 * table to 65 x 49) and full frames (1920 x 1080 <-> 4096 x 3072). OpenCV
 * places samples at pixel centres where libcalvane stretches corner to
 * corner, so the values differ; the work per output pixel is the same. */
#include <benchmark/benchmark.h>

#ifdef CALVANE_BENCH_OPENCV

#include <calvane/calvane.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// name() gives "17x13-65x49" for the lens-shading case; it becomes the part after the second slash
// of each benchmark name.
struct Sizes {
    int src_width, src_height, dst_width, dst_height;
    std::string name() const
    {
        return std::to_string(src_width) + "x" + std::to_string(src_height) + "-" + std::to_string(dst_width) + "x" +
               std::to_string(dst_height);
    }
};

const Sizes kLensShading = {17, 13, 65, 49};
const Sizes kUp = {1920, 1080, 4096, 3072};
const Sizes kDown = {4096, 3072, 1920, 1080};

// A source of smooth gains with some noise, as lens-shading tables and
// raw frames look, in the element type T.
template <typename T> std::vector<T> source(int width, int height, double scale)
{
    // The fixed seed gives both sides of a pair the same input on every run. With dx and dy each
    // in [-0.5, 0.5), values run from about 0.5 x scale at the centre to at most 1.02 x scale at
    // the corners: about 2048 to 4178 at the default 4096, and about 20480 to 41779 at bicubic's
    // 40 x 1024, both inside uint16_t.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(0.0, 0.02);
    std::vector<T> v(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = (x - width / 2.0) / width, dy = (y - height / 2.0) / height;
            v[static_cast<size_t>(y) * width + x] = static_cast<T>(scale * (0.5 + dx * dx + dy * dy + noise(rng)));
        }
    }
    return v;
}

// Maps the element type to the OpenCV depth of the matrices run_opencv builds; only these three
// specializations are defined.
template <typename T> int cv_type();
template <> int cv_type<uint16_t>() { return CV_16U; }
template <> int cv_type<int32_t>() { return CV_32S; }
template <> int cv_type<uint32_t>() { return CV_32S; } // same bytes: nearest only copies them

// One measurement of ours: resize src (s.src_width x s.src_height) into dst.
template <typename T> using Ours = std::function<int(const T* src, T* dst, const Sizes& s)>;

// A non-zero result from ours marks the run as skipped with an error, which bench_main's reporter
// then leaves out of every ratio. DoNotOptimize and ClobberMemory keep the writes to dst from
// being dropped. Items count output pixels.
template <typename T> void run_ours(benchmark::State& state, const Sizes& s, const Ours<T>& resize, double scale)
{
    const std::vector<T> src = source<T>(s.src_width, s.src_height, scale);
    std::vector<T> dst(static_cast<size_t>(s.dst_width) * s.dst_height);
    for (auto _ : state) {
        if (resize(src.data(), dst.data(), s) != 0) {
            state.SkipWithError("refused");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * dst.size()));
}

template <typename T> void run_opencv(benchmark::State& state, const Sizes& s, int interpolation, double scale)
{
    // One OpenCV thread, so the comparison with ours is one core against one core.
    cv::setNumThreads(1);
    std::vector<T> data = source<T>(s.src_width, s.src_height, scale);
    // The Mat wraps the vector's buffer without copying it, so data must outlive src; dst is
    // allocated once at the output size and type, which cv::resize then reuses on every iteration.
    const cv::Mat src(s.src_height, s.src_width, cv_type<T>(), data.data());
    cv::Mat dst(s.dst_height, s.dst_width, cv_type<T>());
    for (auto _ : state) {
        cv::resize(src, dst, dst.size(), 0, 0, interpolation);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * dst.total()));
}

// Registers "GROUP/libcalvane/SIZES" and "GROUP/opencv/SIZES".
template <typename T>
void pair(const std::string& group, const Sizes& s, Ours<T> ours, int interpolation, double scale = 4096.0)
{
    // The lambdas capture s, ours and scale by value, since they run long after pair has returned.
    benchmark::RegisterBenchmark((group + "/libcalvane/" + s.name()).c_str(), [s, ours,
                                                                               scale](benchmark::State& state) {
        run_ours<T>(state, s, ours, scale);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((group + "/opencv/" + s.name()).c_str(), [s, interpolation,
                                                                           scale](benchmark::State& state) {
        run_opencv<T>(state, s, interpolation, scale);
    })->Unit(benchmark::kMicrosecond);
}

// Registration runs during static initialization, before main calls RunSpecifiedBenchmarks.
// bench_main splits "bilinear_u16/libcalvane/17x13-65x49" into group, name and argument, and pairs
// the libcalvane entry with the opencv one of the same group and argument.
const int kRegistered = [] {
    const Ours<uint16_t> bilinear = [](const uint16_t* src, uint16_t* dst, const Sizes& s) {
        return resize_2d_array_uint16(src, s.src_width, s.src_height, dst, s.dst_width, s.dst_height);
    };
    // Samples with 10 fraction bits below 64, so that the 10-bit result
    // stays inside 16 bits as OpenCV's does.
    const Ours<uint16_t> bicubic = [](const uint16_t* src, uint16_t* dst, const Sizes& s) {
        // Height comes before width here, unlike the other calls; every size used is at most 4096,
        // so the uint16_t casts keep it.
        return bicubic_resize_u16_to_u16(src, static_cast<uint16_t>(s.src_height), static_cast<uint16_t>(s.src_width),
                                         10, dst, static_cast<uint16_t>(s.dst_height),
                                         static_cast<uint16_t>(s.dst_width));
    };
    const Ours<uint16_t> nearest_up = [](const uint16_t* src, uint16_t* dst, const Sizes& s) {
        return image_upscale_nearest_neighbor_uint16(
            src, dst, static_cast<uint16_t>(s.src_width), static_cast<uint16_t>(s.src_height),
            static_cast<uint16_t>(s.dst_width), static_cast<uint16_t>(s.dst_height));
    };
    const Ours<int32_t> nearest_down = [](const int32_t* src, int32_t* dst, const Sizes& s) {
        return image_downscale_nearest_neighbor_int32(
            src, dst, static_cast<uint16_t>(s.src_width), static_cast<uint16_t>(s.src_height),
            static_cast<uint16_t>(s.dst_width), static_cast<uint16_t>(s.dst_height), 0);
    };
    const Ours<uint32_t> nearest_scale = [](const uint32_t* src, uint32_t* dst, const Sizes& s) {
        return image_nearest_neighbor_scale_uint32(src, s.src_width, s.src_height, dst, s.dst_width, s.dst_height);
    };
    const Ours<uint16_t> area = [](const uint16_t* src, uint16_t* dst, const Sizes& s) {
        // The single buffer is passed as one-element arrays of plane pointers.
        const uint16_t* const in[1] = {src};
        uint16_t* const out[1] = {dst};
        return image_downscale_u16_to_u16(in, out, static_cast<uint16_t>(s.src_width),
                                          static_cast<uint16_t>(s.src_height), 10, static_cast<uint16_t>(s.dst_width),
                                          static_cast<uint16_t>(s.dst_height), 10, 1, nullptr);
    };
    // These three families run on all three sizes; bicubic passes the larger source scale its
    // comment above explains.
    for (const Sizes& s : {kLensShading, kUp, kDown}) {
        pair<uint16_t>("bilinear_u16", s, bilinear, cv::INTER_LINEAR);
        pair<uint16_t>("bicubic_u16", s, bicubic, cv::INTER_CUBIC, 40.0 * 1024.0);
        pair<uint32_t>("nearest_scale_u32", s, nearest_scale, cv::INTER_NEAREST);
    }
    // Upscaling nearest runs only where the output is larger, and downscaling nearest and area
    // only on kDown.
    for (const Sizes& s : {kLensShading, kUp})
        pair<uint16_t>("nearest_up_u16", s, nearest_up, cv::INTER_NEAREST);
    pair<int32_t>("nearest_down_i32", kDown, nearest_down, cv::INTER_NEAREST);
    pair<uint16_t>("area_u16", kDown, area, cv::INTER_AREA);
    return 0;
}();

} // namespace

#else

namespace {

// Without OpenCV one errored result is reported under this name; bench_main's reporter skips
// results with an error, so no ratio or goal uses it.
void resample_skipped(benchmark::State& state)
{
    for (auto _ : state) {}
    state.SkipWithError("skipped: OpenCV (Debian's libopencv-imgproc-dev) was not found when this was built");
}

} // namespace

BENCHMARK(resample_skipped)->Name("resample/opencv_missing")->Iterations(1);

#endif
