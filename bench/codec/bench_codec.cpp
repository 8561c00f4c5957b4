// Request codec and MD5 digest against the raw library work on the same bytes:
//   codec encode + decode   vs  AES-128-CBC encrypt + decrypt + CRC-32 (OpenSSL, zlib),
//                               once with reused output strings/buffers on both
//                               sides, once with fresh ones for every message on both
//   our MD5                 vs  OpenSSL's MD5
// Prints each pair's ratio of medians (reference time / our time; 1.0 = as fast).
#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/crypto/MD5.h"
#include "game/foundation/crypto/RequestCodec.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/interleaving.h"

void opensslMd5(const void* data, size_t length, unsigned char digest[16]);

namespace {

const int kSizes[] = {1 << 10, 64 << 10, 1 << 20};

// CRC-32 of the payload, AES-128-CBC encryption with padding, decryption
// without padding removal: what one codec round trip asks of the libraries.
void rawRoundTrip(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const unsigned char* key,
    const unsigned char* iv, const std::string& payload, unsigned char* cipherText, unsigned char* plain)
{
    int n = 0, last = 0;
    uLong crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(payload.data()), uInt(payload.size()));
    benchmark::DoNotOptimize(crc);
    EVP_EncryptInit_ex(ctx, cipher, nullptr, key, iv);
    EVP_EncryptUpdate(
        ctx, cipherText, &n, reinterpret_cast<const unsigned char*>(payload.data()), int(payload.size()));
    EVP_EncryptFinal_ex(ctx, cipherText + n, &last);
    const int cipherLength = n + last;
    EVP_DecryptInit_ex(ctx, cipher, nullptr, key, iv);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, plain, &n, cipherText, cipherLength);
    EVP_DecryptFinal_ex(ctx, plain + n, &last);
}

std::string payloadOf(size_t size)
{
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = char(' ' + (x >> 16) % 90);  // JSON-like printable text
    }
    return s;
}

// The codec as a caller that handles one message after another uses it: one
// string per direction, kept from message to message.
void BM_CodecEncodeDecode(benchmark::State& state)
{
    const std::string payload = payloadOf(size_t(state.range(0)));
    std::string encoded, decoded;
    for (auto _ : state) {
        RequestCodec::encode(payload, encoded);
        RequestCodec::decode(encoded, decoded);
        benchmark::DoNotOptimize(decoded.data());
    }
    if (decoded.compare(0, payload.size(), payload) != 0)
        state.SkipWithError("round trip changed the payload");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// The library calls alone over the same bytes: the cipher fetched once, one
// context and both buffers reused.
void BM_RawAesCbcCrc32(benchmark::State& state)
{
    const std::string payload = payloadOf(size_t(state.range(0)));
    const unsigned char* key = reinterpret_cast<const unsigned char*>(GatewaySecrets::kCodecKey);
    const unsigned char iv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<unsigned char> cipherText(payload.size() + 32), plain(payload.size() + 32);
    for (auto _ : state) {
        rawRoundTrip(ctx, cipher, key, iv, payload, cipherText.data(), plain.data());
        benchmark::DoNotOptimize(plain.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// The value-returning forms: every message gets fresh strings. Large ones
// then cost whatever the C library's allocator charges for fresh memory
// (with default settings it gives megabyte blocks back to the system when
// they are freed, and takes them again, page by page).
void BM_CodecByValue(benchmark::State& state)
{
    const std::string payload = payloadOf(size_t(state.range(0)));
    for (auto _ : state) {
        std::string encoded = RequestCodec::encode(payload);
        std::string decoded = RequestCodec::decode(encoded);
        benchmark::DoNotOptimize(decoded.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// The library calls with fresh output buffers for every message, as above.
void BM_RawAesCbcCrc32FreshBuffers(benchmark::State& state)
{
    const std::string payload = payloadOf(size_t(state.range(0)));
    const unsigned char* key = reinterpret_cast<const unsigned char*>(GatewaySecrets::kCodecKey);
    const unsigned char iv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> cipherText(new unsigned char[payload.size() + 32]);
        std::unique_ptr<unsigned char[]> plain(new unsigned char[payload.size() + 32]);
        rawRoundTrip(ctx, cipher, key, iv, payload, cipherText.get(), plain.get());
        benchmark::DoNotOptimize(plain.get());
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OurMd5(benchmark::State& state)
{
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

void BM_OpensslMd5(benchmark::State& state)
{
    const std::string payload = payloadOf(size_t(state.range(0)));
    unsigned char digest[16];
    for (auto _ : state) {
        opensslMd5(payload.data(), payload.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Five repetitions each, compared by their medians: the machine may be busy.
void sizes(benchmark::internal::Benchmark* b)
{
    for (int size : kSizes)
        b->Arg(size);
    b->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_CodecEncodeDecode)->Apply(sizes);
BENCHMARK(BM_RawAesCbcCrc32)->Apply(sizes);
BENCHMARK(BM_CodecByValue)->Apply(sizes);
BENCHMARK(BM_RawAesCbcCrc32FreshBuffers)->Apply(sizes);
BENCHMARK(BM_OurMd5)->Apply(sizes);
BENCHMARK(BM_OpensslMd5)->Apply(sizes);

// Keeps the median time of each benchmark so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                times[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args = benchsupport::withInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    struct Pair {
        const char* ours;
        const char* reference;
        double target;
    } pairs[] = {{"BM_CodecEncodeDecode", "BM_RawAesCbcCrc32", 0.5},
        {"BM_CodecByValue", "BM_RawAesCbcCrc32FreshBuffers", 0.5}, {"BM_OurMd5", "BM_OpensslMd5", 0.8}};
    std::printf("\nratio = reference time / our time (target in brackets)\n");
    for (const Pair& p : pairs) {
        for (int size : kSizes) {
            const std::string suffix = "/" + std::to_string(size);
            auto ours = reporter.times.find(p.ours + suffix);
            auto ref = reporter.times.find(p.reference + suffix);
            if (ours == reporter.times.end() || ref == reporter.times.end() || ours->second <= 0)
                continue;
            const double ratio = ref->second / ours->second;
            std::printf("%-22s vs %-30s %8d bytes: %.2f [>= %.1f] %s\n", p.ours, p.reference, size, ratio,
                p.target, ratio >= p.target ? "ok" : "BELOW TARGET");
        }
    }
    return 0;
}
