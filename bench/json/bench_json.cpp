// Parsing generated data tables of about 5 and 50 MB: the JSON kit against
// RapidJSON's DOM parse of the same text, both in this run, and their ratio;
// and the peak memory a parse and release of each size adds to a fresh
// process holding the text, the kit's against RapidJSON's.
// `--table_mb=N[,M...]` picks other sizes. Then the game's whole set of tables
// (about 32 MB in 47 files) loaded through the data module against RapidJSON
// reading and parsing the same files.
#include "engine/base/CCAutoreleasePool.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "tools/fixtures/DataTables.h"
#include "tools/fixtures/Files.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/interleaving.h"

namespace {

// Shaped like the game's tables: {"base": {"base": [rows]}}, numbers held as
// text, a few numeric and nested members, localized text columns.
std::string makeTable(std::size_t targetBytes)
{
    std::mt19937 random(12345);
    const char* words[] = {"samurai", "castle", "ashigaru", "katana", "daimyo", "\\u6b66\\u58eb", "yari",
        "teppo", "\\\"quoted\\\"", "path/to/icon.png"};
    std::string out;
    // Room for it all at once: growing it would leave a peak of memory
    // behind that hides the parse's (see memoryChild).
    out.reserve(targetBytes + 4096);
    out += "{\"base\":{\"base\":[";
    for (int row = 0; out.size() < targetBytes; ++row) {
        if (row)
            out += ',';
        out += "{\"ID\":\"" + std::to_string(10000 + row) + "\"";
        out += ",\"name_sc\":\"" + std::string(words[random() % 10]) + " " + std::to_string(row) + "\"";
        out += ",\"desc_sc\":\"";
        for (int w = 0; w < 6; ++w)
            out += std::string(words[random() % 10]) + " ";
        out += "\"";
        out += ",\"atk\":\"" + std::to_string(random() % 5000) + "\"";
        out += ",\"def\":\"" + std::to_string(random() % 5000) + "\"";
        out += ",\"hp\":" + std::to_string(random() % 100000);
        out += ",\"speed\":" + std::to_string((random() % 1000) / 7.0);
        out += ",\"icon\":\"icon_" + std::to_string(random() % 300) + ".png\"";
        out += ",\"skills\":[" + std::to_string(random() % 90) + "," + std::to_string(random() % 90) + "]";
        out += ",\"rare\":" + std::string(random() % 2 ? "true" : "false");
        out += ",\"cost\":{\"coin\":\"" + std::to_string(random() % 9999) + "\",\"gold\":\"" +
            std::to_string(random() % 99) + "\"}";
        out += "}";
    }
    out += "]}}";
    return out;
}

std::vector<int> g_sizesMb = {5, 50};

// Made once per size, on first use.
const std::string& table(int megabytes)
{
    static std::map<int, std::string> tables;
    std::string& text = tables[megabytes];
    if (text.empty())
        text = makeTable(static_cast<std::size_t>(megabytes) * 1024 * 1024);
    return text;
}

// Takes --table_mb=... out of the arguments before the benchmark library sees them.
void takeSizes(std::vector<char*>& args)
{
    for (auto it = args.begin(); it != args.end() && *it;) {
        const std::string arg = *it;
        if (arg.rfind("--table_mb=", 0) == 0) {
            g_sizesMb.clear();
            std::size_t start = 11;
            while (start < arg.size()) {
                const std::size_t comma = arg.find(',', start);
                const int mb = std::atoi(arg.substr(start, comma - start).c_str());
                if (mb > 0)
                    g_sizesMb.push_back(mb);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            it = args.erase(it);
        } else {
            ++it;
        }
    }
}

// "Parse" times the parse alone (the document is released with the clock
// stopped); "ParseAndRelease" includes releasing it. Both sides are timed the
// same way; ParseAndRelease is the stricter comparison, as releasing a
// RapidJSON document costs next to nothing.
void BM_JsonBoxParse(benchmark::State& state, bool timeRelease)
{
    const std::string& text = table(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto* v = new JsonBox::JsonValue(JsonBox::JsonValue::parseString(text));
        benchmark::DoNotOptimize(v);
        if (!v->holdsObject())
            state.SkipWithError("table did not parse");
        if (!timeRelease)
            state.PauseTiming();
        delete v;
        if (!timeRelease)
            state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
void BM_RapidJsonParse(benchmark::State& state, bool timeRelease)
{
    const std::string& text = table(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto* d = new rapidjson::Document();
        d->Parse(text.data(), text.size());
        benchmark::DoNotOptimize(d);
        if (d->HasParseError())
            state.SkipWithError("table did not parse");
        if (!timeRelease)
            state.PauseTiming();
        delete d;
        if (!timeRelease)
            state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
void registerBenchmarks()
{
    struct Case {
        const char* name;
        void (*function)(benchmark::State&, bool);
        bool timeRelease;
    };
    const Case cases[] = {
        {"BM_JsonBoxParse/Parse", BM_JsonBoxParse, false},
        {"BM_JsonBoxParse/ParseAndRelease", BM_JsonBoxParse, true},
        {"BM_RapidJsonParse/Parse", BM_RapidJsonParse, false},
        {"BM_RapidJsonParse/ParseAndRelease", BM_RapidJsonParse, true},
    };
    for (const Case& c : cases) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(c.name, c.function, c.timeRelease);
        for (int mb : g_sizesMb)
            b->Arg(mb);
        b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
    }
}

// The generated table set, written once into a temporary folder.
struct TableSet {
    fixtures::TempDir dir;
    std::vector<std::string> files;
    std::size_t bytes = 0;

    TableSet()
    {
        const std::string res = dir.file("res"), writable = dir.file("writable");
        fixtures::GameTableOptions options;
        options.totalBytes = 32u << 20;
        bytes = fixtures::writeGameTables(res, writable, options);
        for (bool bundle : {true, false})
            for (const std::string& path : fixtures::gameTablePaths(bundle))
                files.push_back((bundle ? res + "/" : writable + "/download/") + path);
        for (const std::string& mark : options.markIds)
            files.push_back(writable + "/download/json/b" + mark + ".json");
        engine::CCFileUtilsDesktop::setResourceRoot(res);
        engine::CCFileUtilsDesktop::setWritablePath(writable);
    }
};

const TableSet& tableSet()
{
    static const TableSet set;
    return set;
}

// Everything the game loads at the end of the hot update and at the title,
// into a fresh module; the module is released with the clock stopped.
void BM_DatModuleLoadTables(benchmark::State& state)
{
    const TableSet& set = tableSet();
    for (auto _ : state) {
        DatModule* data = DatModule::sharedDatModule();
        data->loadDataTables();
        data->loadStringTable();
        data->loadCityTable();
        data->loadStoryTable();
        benchmark::DoNotOptimize(data);
        if (!data->_itemBase["dict"].holdsObject() || !data->_city0["dict"].holdsObject())
            state.SkipWithError("tables did not load");
        state.PauseTiming();
        DatModule::purgeSharedDatModule();
        engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(set.bytes));
}
BENCHMARK(BM_DatModuleLoadTables)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

bool readWhole(const std::string& path, std::string& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    out.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    const bool ok = std::fread(&out[0], 1, out.size(), file) == out.size();
    std::fclose(file);
    return ok;
}

// The same files through the kit alone, without the module's indexes: what
// the module adds to the parse.
void BM_KitLoadTables(benchmark::State& state)
{
    const TableSet& set = tableSet();
    for (auto _ : state) {
        auto* docs = new std::vector<JsonBox::JsonValue>();
        for (const std::string& path : set.files) {
            docs->emplace_back();
            docs->back().loadFromFile(path);
        }
        benchmark::DoNotOptimize(docs);
        state.PauseTiming();
        delete docs;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(set.bytes));
}
BENCHMARK(BM_KitLoadTables)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same files read and parsed into RapidJSON documents.
void BM_RapidJsonLoadTables(benchmark::State& state)
{
    const TableSet& set = tableSet();
    std::string text;
    for (auto _ : state) {
        std::vector<rapidjson::Document*> documents;
        for (const std::string& path : set.files) {
            if (!readWhole(path, text)) {
                state.SkipWithError("table file missing");
                break;
            }
            auto* d = new rapidjson::Document();
            d->Parse(text.data(), text.size());
            if (d->HasParseError())
                state.SkipWithError("table did not parse");
            documents.push_back(d);
        }
        benchmark::DoNotOptimize(documents.data());
        state.PauseTiming();
        for (rapidjson::Document* d : documents)
            delete d;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(set.bytes));
}
BENCHMARK(BM_RapidJsonLoadTables)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Console output plus the median time of each benchmark, for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        // The median of the repetitions, as the machine may be busy.
        for (const Run& run : reports)
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times[run.run_name.args.empty() ? run.run_name.function_name
                                                : run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

// The process's resident memory now and at its peak, in KB.
void residentKb(long* now, long* peak)
{
    *now = *peak = 0;
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        std::sscanf(line, "VmRSS: %ld kB", now);
        std::sscanf(line, "VmHWM: %ld kB", peak);
    }
    std::fclose(status);
}

// One side's memory for a table, in a process of its own: the peak resident
// memory the parse and the release add to the process that holds the text
// (its peak less its resident memory before the parse), printed in KB.
int memoryChild(const char* side, int megabytes)
{
    const std::string& text = table(megabytes);
    // The peak starts afresh here: making the text had a peak of its own.
    if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    long before = 0, peak = 0;
    residentKb(&before, &peak);
    bool parsed = false;
    if (std::strcmp(side, "kit") == 0) {
        auto* v = new JsonBox::JsonValue(JsonBox::JsonValue::parseString(text));
        parsed = v->holdsObject();
        delete v;
    } else {
        auto* d = new rapidjson::Document();
        d->Parse(text.data(), text.size());
        parsed = !d->HasParseError();
        delete d;
    }
    long now = 0;
    residentKb(&now, &peak);
    std::printf("%ld\n", parsed ? peak - before : -1L);
    std::fflush(stdout);
    std::_Exit(0);
}

long spawnMemoryChild(const std::string& self, const char* side, int megabytes)
{
    const std::string command = "'" + self + "' --memory-child " + side + " " + std::to_string(megabytes);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long kb = -1;
    if (std::fscanf(pipe, "%ld", &kb) != 1)
        kb = -1;
    return pclose(pipe) == 0 ? kb : -1;
}

// Peak memory of a parse of each size, the kit against RapidJSON, each in
// fresh processes (the median of three, sides alternating).
void printMemory()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return;
    const std::string self(buffer, static_cast<std::size_t>(length));
    for (int mb : g_sizesMb) {
        std::vector<double> kit, rapid;
        for (int run = 0; run < 3; ++run) {
            const bool kitFirst = run % 2 == 0;
            const long a = spawnMemoryChild(self, kitFirst ? "kit" : "rapidjson", mb);
            const long b = spawnMemoryChild(self, kitFirst ? "rapidjson" : "kit", mb);
            kit.push_back(static_cast<double>(kitFirst ? a : b));
            rapid.push_back(static_cast<double>(kitFirst ? b : a));
        }
        std::sort(kit.begin(), kit.end());
        std::sort(rapid.begin(), rapid.end());
        const double k = kit[1] / 1024, r = rapid[1] / 1024;
        std::printf("%d MB peak memory of parse + release: parseString %.1f MB, RapidJSON DOM %.1f MB, ratio "
                    "(ours / RapidJSON) %.2f (target <= 1.5)\n",
            mb, k, r, r > 0 ? k / r : 0.0);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    // Keep freed memory in the process: otherwise glibc hands the top of the
    // heap back after every iteration and RapidJSON, whose pool chunks come from
    // malloc, is timed on page faults (several times slower here). The JSON
    // kit keeps its own blocks either way, so this setting only helps the
    // reference side.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (argc == 4 && std::strcmp(argv[1], "--memory-child") == 0)
        return memoryChild(argv[2], std::atoi(argv[3]));
    std::vector<char*> args = benchsupport::withInterleaving(argc, argv);
    takeSizes(args);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    registerBenchmarks();
    for (int mb : g_sizesMb)
        std::printf("table of %d MB: %zu bytes\n", mb, table(mb).size());
    printMemory();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int mb : g_sizesMb) {
        for (const char* variant : {"Parse", "ParseAndRelease"}) {
            const std::string suffix = std::string(variant) + "/" + std::to_string(mb);
            const auto ours = reporter.times.find("BM_JsonBoxParse/" + suffix);
            const auto theirs = reporter.times.find("BM_RapidJsonParse/" + suffix);
            if (ours == reporter.times.end() || theirs == reporter.times.end() || ours->second <= 0)
                continue;
            const double ratio = theirs->second / ours->second;
            std::printf("%d MB %s: parseString %.2f ms, RapidJSON DOM %.2f ms, ratio (RapidJSON time / ours) "
                        "%.2f (target >= %.1f)\n",
                mb, variant, ours->second, theirs->second, ratio,
                std::string(variant) == "Parse" ? 0.5 : 0.8);
        }
    }
    // Cost per MB of the largest size against the smallest, both sides:
    // 1.00 is flat.
    if (g_sizesMb.size() >= 2) {
        const int small = *std::min_element(g_sizesMb.begin(), g_sizesMb.end());
        const int large = *std::max_element(g_sizesMb.begin(), g_sizesMb.end());
        const auto perMb = [&](const char* side, int mb) {
            const auto found =
                reporter.times.find(std::string(side) + "/ParseAndRelease/" + std::to_string(mb));
            return found == reporter.times.end() ? 0.0 : found->second / mb;
        };
        const double ourSmall = perMb("BM_JsonBoxParse", small), ourLarge = perMb("BM_JsonBoxParse", large);
        const double theirSmall = perMb("BM_RapidJsonParse", small),
                     theirLarge = perMb("BM_RapidJsonParse", large);
        if (ourSmall > 0 && theirSmall > 0)
            std::printf("ParseAndRelease per MB, %d MB against %d MB: parseString %.3f / %.3f ms (%.2f), "
                        "RapidJSON DOM "
                        "%.3f / %.3f ms (%.2f)\n",
                large, small, ourLarge, ourSmall, ourLarge / ourSmall, theirLarge, theirSmall,
                theirLarge / theirSmall);
    }
    const auto ours = reporter.times.find("BM_DatModuleLoadTables");
    const auto theirs = reporter.times.find("BM_RapidJsonLoadTables");
    if (ours != reporter.times.end() && theirs != reporter.times.end() && ours->second > 0)
        std::printf("Tables (%zu files, %zu bytes): DatModule %.2f ms, RapidJSON read + DOM %.2f ms, ratio "
                    "(RapidJSON time / ours) %.2f (target >= 0.5)\n",
            tableSet().files.size(), tableSet().bytes, ours->second, theirs->second,
            theirs->second / ours->second);
    const auto kit = reporter.times.find("BM_KitLoadTables");
    if (kit != reporter.times.end() && theirs != reporter.times.end() && kit->second > 0)
        std::printf("Tables through the kit alone (no indexes): %.2f ms, ratio (RapidJSON time / kit) %.2f\n",
            kit->second, theirs->second / kit->second);
    benchmark::Shutdown();
    return 0;
}
