// Request codec and MD5 digest against the raw library work on the same bytes:
//   codec encode + decode   vs  AES-128-CBC encrypt + decrypt + CRC-32 (OpenSSL, zlib)
//   our MD5                 vs  OpenSSL's MD5
// Prints each pair's ratio (reference time / our time; 1.0 = as fast).
#include "game/foundation/GatewaySecrets.h"
#include "game/foundation/MD5.h"
#include "game/foundation/RequestCodec.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

void opensslMd5(const void* data, size_t length, unsigned char digest[16]);

namespace {

const int kSizes[] = {1 << 10, 64 << 10, 1 << 20};

std::string payloadOf(size_t size) {
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = char(' ' + (x >> 16) % 90);  // JSON-like printable text
    }
    return s;
}

void BM_CodecEncodeDecode(benchmark::State& state) {
    const std::string payload = payloadOf(size_t(state.range(0)));
    for (auto _ : state) {
        std::string encoded = RequestCodec::encode(payload);
        std::string decoded = RequestCodec::decode(encoded);
        benchmark::DoNotOptimize(decoded.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// The same with the C library's allocator told to keep freed memory instead
// of returning it to the system at once. With the default settings every
// megabyte-sized message is allocated in fresh pages, and on a virtual machine
// the page faults cost more than the cipher itself; the game can choose the
// same setting at start-up.
void BM_CodecEncodeDecodeKeptHeap(benchmark::State& state) {
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    BM_CodecEncodeDecode(state);
}

// The library calls alone: the cipher fetched once, one context reused.
void BM_RawAesCbcCrc32(benchmark::State& state) {
    const std::string payload = payloadOf(size_t(state.range(0)));
    const unsigned char* key = reinterpret_cast<const unsigned char*>(GatewaySecrets::kCodecKey);
    const unsigned char iv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<unsigned char> cipherText(payload.size() + 32), plain(payload.size() + 32);
    for (auto _ : state) {
        int n = 0, last = 0;
        uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(payload.data()), uInt(payload.size()));
        EVP_EncryptInit_ex(ctx, cipher, nullptr, key, iv);
        EVP_EncryptUpdate(ctx, cipherText.data(), &n, reinterpret_cast<const unsigned char*>(payload.data()),
                          int(payload.size()));
        EVP_EncryptFinal_ex(ctx, cipherText.data() + n, &last);
        const int cipherLength = n + last;
        EVP_DecryptInit_ex(ctx, cipher, nullptr, key, iv);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_DecryptUpdate(ctx, plain.data(), &n, cipherText.data(), cipherLength);
        EVP_DecryptFinal_ex(ctx, plain.data() + n, &last);
        benchmark::DoNotOptimize(crc);
        benchmark::DoNotOptimize(plain.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OurMd5(benchmark::State& state) {
    const std::string payload = payloadOf(size_t(state.range(0)));
    unsigned char digest[16];
    for (auto _ : state) {
        MD5_CTX context;
        context.update(payload.data(), unsigned(payload.size()));
        context.finish(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OpensslMd5(benchmark::State& state) {
    const std::string payload = payloadOf(size_t(state.range(0)));
    unsigned char digest[16];
    for (auto _ : state) {
        opensslMd5(payload.data(), payload.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int size : kSizes) b->Arg(size);
}

BENCHMARK(BM_CodecEncodeDecode)->Apply(sizes);
BENCHMARK(BM_RawAesCbcCrc32)->Apply(sizes);
BENCHMARK(BM_CodecEncodeDecodeKeptHeap)->Apply(sizes);
BENCHMARK(BM_OurMd5)->Apply(sizes);
BENCHMARK(BM_OpensslMd5)->Apply(sizes);

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    struct Pair {
        const char* ours;
        const char* reference;
        double target;
    } pairs[] = {{"BM_CodecEncodeDecode", "BM_RawAesCbcCrc32", 0.5},
                 {"BM_CodecEncodeDecodeKeptHeap", "BM_RawAesCbcCrc32", 0.5},
                 {"BM_OurMd5", "BM_OpensslMd5", 0.8}};
    std::printf("\nratio = reference time / our time (target in brackets)\n");
    for (const Pair& p : pairs) {
        for (int size : kSizes) {
            const std::string suffix = "/" + std::to_string(size);
            auto ours = reporter.times.find(p.ours + suffix);
            auto ref = reporter.times.find(p.reference + suffix);
            if (ours == reporter.times.end() || ref == reporter.times.end() || ours->second <= 0) continue;
            const double ratio = ref->second / ours->second;
            std::printf("%-28s vs %-18s %8d bytes: %.2f [>= %.1f] %s\n", p.ours, p.reference, size, ratio, p.target,
                        ratio >= p.target ? "ok" : "BELOW TARGET");
        }
    }
    return 0;
}
