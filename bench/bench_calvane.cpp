/* Parsing a large characterization blob, against copying its bytes. */
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include <calvane/calvane.h>

#include "blob_builder.h"

namespace {

/* The sample's records repeated until the blob is about `bytes` long. */
CalvaneBlob::Bytes largeBlob(size_t bytes)
{
    CalvaneBlob::Bytes const sample = CalvaneBlob::sample_blob();
    std::vector<CalvaneBlob::Bytes> records;
    size_t offset = CalvaneBlob::kHeaderSize;
    while (offset + 8 <= sample.size()) {
        uint32_t size = 0;
        std::memcpy(&size, sample.data() + offset, 4);
        if (size < 8 || size > sample.size() - offset)
            break;
        records.emplace_back(sample.begin() + static_cast<long>(offset),
                             sample.begin() + static_cast<long>(offset + size));
        offset += size;
    }
    std::vector<CalvaneBlob::Bytes> repeated;
    size_t total = CalvaneBlob::kHeaderSize;
    while (total < bytes && !records.empty()) {
        for (auto const& record : records) {
            repeated.push_back(record);
            total += record.size();
        }
    }
    return CalvaneBlob::build_blob_raw(repeated);
}

CalvaneBlob::Bytes const& blob()
{
    static CalvaneBlob::Bytes const bytes = largeBlob(4u << 20);
    return bytes;
}

void calvaneInit(benchmark::State& state)
{
    cmc_blob const input = {blob().data(), static_cast<uint32_t>(blob().size())};
    for (auto _ : state) {
        cmc_t* const parsed = calvane_init_v1(&input, nullptr);
        if (!parsed)
            state.SkipWithError("blob rejected");
        calvane_deinit(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blob().size()));
}

void copyBytes(benchmark::State& state)
{
    std::vector<uint8_t> copy(blob().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), blob().data(), blob().size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blob().size()));
}

} // namespace

BENCHMARK(calvaneInit)->Name("calvane_init/libcalvane")->Unit(benchmark::kMicrosecond);
BENCHMARK(copyBytes)->Name("calvane_init/memcpy")->Unit(benchmark::kMicrosecond);
