/* Parsing a large characterization blob, against copying its bytes. */
#include <cstddef>
#include <cstdint>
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
    // Records start right after the header; each one opens with a 4-byte size in host byte order
    // that counts the whole record, size field included.
    size_t offset = CalvaneBlob::kHeaderSize;
    while (offset + 8 <= sample.size()) {
        uint32_t size = 0;
        std::memcpy(&size, sample.data() + offset, 4);
        // A size below 8 or one running past the sample's end stops the walk, so the copy below
        // never reads outside the sample.
        if (size < 8 || size > sample.size() - offset)
            break;
        records.emplace_back(sample.begin() + static_cast<long>(offset),
                             sample.begin() + static_cast<long>(offset + size));
        offset += size;
    }
    std::vector<CalvaneBlob::Bytes> repeated;
    size_t total = CalvaneBlob::kHeaderSize;
    // Whole passes over the records are added, so the blob can overshoot `bytes` by up to one
    // pass; an empty record list skips the loop instead of spinning.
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
    // 4u << 20 is 4 MiB; it is built once, on first use, and shared by both benchmarks.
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
    // The same byte count as copyAndSum, so both report comparable throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blob().size()));
}

/* Copying the blob and one pass summing its 32-bit words: what any parser
 * that keeps its own copy and reads every word once costs. */
void copyAndSum(benchmark::State& state)
{
    // Allocated once outside the loop, so each iteration times only the copy and the sum.
    std::vector<uint8_t> copy(blob().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), blob().data(), blob().size());
        uint32_t sum = 0;
        // Any trailing bytes short of a full word are left out of the sum.
        for (std::size_t offset = 0; offset + 4 <= copy.size(); offset += 4) {
            uint32_t word = 0;
            std::memcpy(&word, copy.data() + offset, 4);
            sum += word;
        }
        // Keeps the compiler from dropping the sum or the copy.
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blob().size()));
}

} // namespace

BENCHMARK(calvaneInit)->Name("calvane_init/libcalvane")->Unit(benchmark::kMicrosecond);
BENCHMARK(copyAndSum)->Name("calvane_init/memcpy_and_word_sum")->Unit(benchmark::kMicrosecond);
