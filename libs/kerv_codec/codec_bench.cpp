// Throughput of the checksums (CRC-32 against zlib's on the same buffer) and of the bit writer
// and reader on a stream of mixed field widths.

#include "kerv_codec/bits.hpp"
#include "kerv_codec/checksum.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace kerv_codec;

constexpr std::size_t kChecksumBytes = std::size_t{64} << 20;

const std::vector<std::uint8_t>& checksum_buffer() {
    static const std::vector<std::uint8_t> buffer = [] {
        std::vector<std::uint8_t> b(kChecksumBytes);
        std::uint64_t x = 0x243F6A8885A308D3ull;
        for (auto& byte : b) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            byte = static_cast<std::uint8_t>(x);
        }
        return b;
    }();
    return buffer;
}

void BM_Crc32(benchmark::State& state) {
    const auto& data = checksum_buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(checksum::crc32(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

void BM_Crc32Zlib(benchmark::State& state) {
    const auto& data = checksum_buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(::crc32_z(0, data.data(), data.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc32Zlib)->Unit(benchmark::kMillisecond);

void BM_Fnv1a64(benchmark::State& state) {
    const auto& data = checksum_buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(checksum::fnv1a_64(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Fnv1a64)->Unit(benchmark::kMillisecond);

// A fixed list of fields whose widths cycle through narrow flags, counters and whole words, as
// the state encodings mix them. The list is small enough to stay in cache and is written
// kRounds times over, so the figures are those of the codec rather than of reading the list.
struct Field {
    std::uint64_t value;
    std::uint32_t width;
};

constexpr int kRounds = 256;

const std::vector<Field>& mixed_fields() {
    static const std::vector<Field> fields = [] {
        constexpr std::uint32_t kWidths[] = {1, 3, 7, 8, 12, 16, 1, 5, 24, 32, 2, 48, 64, 11, 1, 6};
        std::vector<Field> f;
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        for (std::size_t i = 0; i < (std::size_t{1} << 12); ++i) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            const std::uint32_t width = kWidths[i % std::size(kWidths)];
            const std::uint64_t mask = width == 64 ? ~0ull : (std::uint64_t{1} << width) - 1;
            f.push_back({(x >> 7) & mask, width});
        }
        return f;
    }();
    return fields;
}

std::vector<std::uint8_t> write_fields(const std::vector<Field>& fields) {
    BitWriter w;
    for (int round = 0; round < kRounds; ++round)
        for (const Field& f : fields)
            (void)w.write_bits(f.value, f.width);
    return w.take_bytes();
}

void BM_BitWriterMixed(benchmark::State& state) {
    const auto& fields = mixed_fields();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = write_fields(fields);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_BitWriterMixed)->Unit(benchmark::kMillisecond);

void BM_BitReaderMixed(benchmark::State& state) {
    const auto& fields = mixed_fields();
    const auto stream = write_fields(fields);
    for (auto _ : state) {
        BitReader r(stream);
        std::uint64_t sum = 0;
        for (int round = 0; round < kRounds; ++round)
            for (const Field& f : fields)
                sum += *r.read_bits(f.width);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_BitReaderMixed)->Unit(benchmark::kMillisecond);

// The reference for the two above: a minimal writer and reader over 64-bit scratch words, with
// the same bit layout and no checks, to show how close the checked ones come.
class ScratchWriter {
public:
    void put(std::uint64_t value, std::uint32_t width) {
        word_ |= value << used_;
        if (used_ + width >= 64) {
            words_.push_back(word_);
            word_ = used_ == 0 ? 0 : value >> (64 - used_);
            used_ = used_ + width - 64;
        } else {
            used_ += width;
        }
    }
    std::vector<std::uint64_t> finish() {
        words_.push_back(word_);
        words_.push_back(0);
        return std::move(words_);
    }

private:
    std::vector<std::uint64_t> words_;
    std::uint64_t word_ = 0;
    std::uint32_t used_ = 0;
};

class ScratchReader {
public:
    explicit ScratchReader(const std::vector<std::uint64_t>& words) : words_(words.data()) {}
    std::uint64_t get(std::uint32_t width) {
        const std::uint64_t at = pos_ >> 6;
        const std::uint32_t shift = static_cast<std::uint32_t>(pos_ & 63);
        const std::uint64_t low = words_[at] >> shift;
        const std::uint64_t high = (words_[at + 1] << 1) << (63 - shift);
        pos_ += width;
        return (low | high) & (width >= 64 ? ~0ull : (std::uint64_t{1} << width) - 1);
    }

private:
    const std::uint64_t* words_;
    std::uint64_t pos_ = 0;
};

void BM_ScratchWriterMixed(benchmark::State& state) {
    const auto& fields = mixed_fields();
    const std::size_t bytes = write_fields(fields).size();
    for (auto _ : state) {
        ScratchWriter w;
        for (int round = 0; round < kRounds; ++round)
            for (const Field& f : fields)
                w.put(f.value, f.width);
        auto out = w.finish();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ScratchWriterMixed)->Unit(benchmark::kMillisecond);

void BM_ScratchReaderMixed(benchmark::State& state) {
    const auto& fields = mixed_fields();
    ScratchWriter w;
    for (int round = 0; round < kRounds; ++round)
        for (const Field& f : fields)
            w.put(f.value, f.width);
    const auto words = w.finish();
    const std::size_t bytes = write_fields(fields).size();
    for (auto _ : state) {
        ScratchReader r(words);
        std::uint64_t sum = 0;
        for (int round = 0; round < kRounds; ++round)
            for (const Field& f : fields)
                sum += r.get(f.width);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ScratchReaderMixed)->Unit(benchmark::kMillisecond);

void BM_VarintRead(benchmark::State& state) {
    const auto& fields = mixed_fields();
    BitWriter w;
    for (const Field& f : fields)
        w.write_varint(f.value);
    const auto stream = w.take_bytes();
    for (auto _ : state) {
        BitReader r(stream);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < fields.size(); ++i)
            sum += *r.read_varint();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_VarintRead)->Unit(benchmark::kMillisecond);

} // namespace

