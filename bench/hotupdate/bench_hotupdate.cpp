// The hot update's list on both ends of its budget.
//
// The comparison: a new and an installed list of 2,000 to 16,000 entries
// (16,000 make a 1 MB list), one in a hundred entries changed, compared as
// the update's comparison frame does: the new list read from the disk under
// its budget, compared by path with the installed one, and every entry
// marked. Beside it the reference measured in the same run: reading the
// list alone, which the frame cannot do without.
//
// The refusal: a 60 MB list ({"data":[0,0,…]}) served by a local server
// without announcing its length, fetched as the update fetches it (through
// the HTTP client into its part file, under the list's budget), and a list
// at the budget whose values run past theirs, read as the update reads it.
// For each the time to the refusal and the growth of the process's peak
// memory; beside them the same fetch and read of the real 16,000-entry list.
#include <sys/resource.h>

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_support.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/flow/account/HotUpdateList.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using namespace engine::extension;
using benchsupport::Clock;
using benchsupport::millisecondsSince;
using JsonBox::JsonValue;

namespace {

constexpr int kRounds = 5;

std::string digestFor(std::size_t i, int version)
{
    char text[33];
    std::snprintf(text, sizeof text, "%08zx%08x%016zx", i, unsigned(version), i * 2654435761u);
    return text;
}

// A list of `count` entries; every hundredth entry's digest depends on
// `version`.
std::string listText(std::size_t count, int version)
{
    std::string text = "{\"version\": " + std::to_string(version) + ", \"data\": [";
    for (std::size_t i = 0; i < count; ++i) {
        text += i ? ",\n" : "\n";
        text += "{\"path\": \"json/table_" + std::to_string(i / 100) + "/row_" + std::to_string(i) +
            ".json\", \"md5\": \"" + digestFor(i, i % 100 == 0 ? version : 1) + "\"}";
    }
    return text + "]}";
}

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What the comparison frame does with the lists: read, compare, mark.
std::size_t compareFrame(const std::string& freshPath, const JsonValue& installed)
{
    JsonValue fresh = HotUpdateList::read(freshPath);
    const HotUpdateList::Comparison comparison = HotUpdateList::compare(fresh, installed);
    std::size_t toLoad = 0;
    JsonBox::JsonArray& entries = fresh["data"].arrayRef();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (comparison.unchanged[i])
            entries[i] = JsonValue();
        else
            ++toLoad;
    }
    return toLoad + comparison.gone.size();
}

void benchComparison(const fixtures::TempDir& dir)
{
    std::printf("comparison frame (read the new list, compare by path, mark), median of %d:\n", kRounds);
    for (std::size_t count : {2000u, 4000u, 8000u, 16000u}) {
        const std::string freshPath = dir.file("fresh_" + std::to_string(count) + ".json");
        const std::string installedText = listText(count, 1);
        fixtures::writeFile(freshPath, listText(count, 2));
        const JsonValue installed = JsonValue::parseString(installedText);
        std::vector<double> frame, reading;
        std::size_t toLoad = 0;
        for (int round = 0; round < kRounds; ++round) {
            Clock::time_point start = Clock::now();
            volatile std::size_t entries = HotUpdateList::read(freshPath)["data"].size();
            (void)entries;
            reading.push_back(millisecondsSince(start));
            start = Clock::now();
            toLoad = compareFrame(freshPath, installed);
            frame.push_back(millisecondsSince(start));
        }
        std::printf(
            "  %6zu entries (%5.2f MB): frame %8.2f ms   reference, reading the list alone %8.2f ms   "
            "(%zu to fetch)\n",
            count, double(fixtures::readFile(freshPath).size()) / (1 << 20), benchsupport::median(frame),
            benchsupport::median(reading), toLoad);
    }
}

// Serves "/huge" (60 MB of {"data":[0,0,…]}, no length announced) and
// "/real" (the real list) on 127.0.0.1.
class ListServer {
public:
    explicit ListServer(const std::string& real)
    {
        m_server.Get("/real", [real](const httplib::Request&, httplib::Response& res) {
            res.set_content(real, "application/json");
        });
        m_server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
                static const std::string head = "{\"data\":[0";
                static const std::string zeros = [] {
                    std::string text;
                    for (int i = 0; i < 32768; ++i)
                        text += ",0";
                    return text;
                }();
                if (offset == 0)
                    return sink.write(head.data(), head.size());
                if (offset >= std::size_t(60) << 20) {
                    sink.write("]}", 2);
                    sink.done();
                    return true;
                }
                return sink.write(zeros.data(), zeros.size());
            });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~ListServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

class Fetch : public CCObject {
public:
    void done(CCHttpClient*, CCHttpResponse* response)
    {
        finished = true;
        succeeded = response->succeeded();
        exceeded = response->exceededLimit();
    }
    bool finished = false, succeeded = false, exceeded = false;
};

// Fetches `url` into `part` as the update fetches its list; the time to the
// answer and whether it was refused.
double fetchList(const std::string& url, const std::string& part, bool& refused)
{
    std::filesystem::remove(part);
    Fetch* fetch = new Fetch;
    CCHttpRequest* request = new CCHttpRequest;
    request->setMethod(CCHttpMethodGet);
    request->setRequestUrl(url.c_str());
    request->setBodyFile(part);
    request->setMaxBodySize(HotUpdateList::kMaxBytes);
    request->setCompletionHandler(fetch, CC_HTTP_RESPONSE_HANDLER(Fetch::done));
    const Clock::time_point start = Clock::now();
    CCHttpClient::sharedHttpClient()->enqueueRequest(request);
    request->release();
    while (!fetch->finished) {
        CCDirector::sharedDirector()->renderFrame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    double elapsed = millisecondsSince(start);
    std::string why;
    if (fetch->succeeded) {
        // Read as the update reads a list that has come.
        refused = HotUpdateList::read(part, &why).holdsNull();
        elapsed = millisecondsSince(start);
    } else {
        refused = fetch->exceeded;
    }
    fetch->release();
    return elapsed;
}

void benchRefusal(const fixtures::TempDir& dir)
{
    const std::string real = listText(16000, 2);
    ListServer server(real);
    const std::string part = dir.file("hot_update_file_new.json.part");

    std::printf("refusal of a 60 MB list (fetched into the part, under the list's budget of %zu bytes):\n",
        HotUpdateList::kMaxBytes);
    bool refused = false;
    long before = peakKilobytes();
    const double reference = fetchList(server.url("/real"), part, refused);
    std::printf(
        "  reference, the real 16,000-entry list fetched and read: %8.2f ms, refused %s, peak +%ld MB\n",
        reference, refused ? "yes" : "no", (peakKilobytes() - before) / 1024);
    before = peakKilobytes();
    const double huge = fetchList(server.url("/huge"), part, refused);
    std::printf("  the 60 MB list:                                       %8.2f ms, refused %s, peak +%ld MB, "
                "%lld bytes in the part (which the update removes)\n",
        huge, refused ? "yes" : "no", (peakKilobytes() - before) / 1024,
        std::filesystem::exists(part) ? static_cast<long long>(std::filesystem::file_size(part)) : 0LL);

    // A list just within the byte budget whose values run past theirs: the
    // costliest list the reader still has to look into.
    std::string packed = "{\"data\":[0";
    while (packed.size() + 4 < HotUpdateList::kMaxBytes)
        packed += ",0";
    packed += "]}";
    const std::string packedPath = dir.file("packed.json");
    fixtures::writeFile(packedPath, packed);
    const std::string realPath = dir.file("real.json");
    fixtures::writeFile(realPath, real);
    std::vector<double> packedTimes, realTimes;
    before = peakKilobytes();
    bool packedRefused = false;
    for (int round = 0; round < kRounds; ++round) {
        Clock::time_point start = Clock::now();
        packedRefused = HotUpdateList::read(packedPath).holdsNull();
        packedTimes.push_back(millisecondsSince(start));
        start = Clock::now();
        volatile bool realRead = !HotUpdateList::read(realPath).holdsNull();
        (void)realRead;
        realTimes.push_back(millisecondsSince(start));
    }
    std::printf("  a %.1f MB list of zeros read: %8.2f ms, refused %s, peak +%ld MB   "
                "reference, the real list read: %8.2f ms\n",
        double(packed.size()) / (1 << 20), benchsupport::median(packedTimes), packedRefused ? "yes" : "no",
        (peakKilobytes() - before) / 1024, benchsupport::median(realTimes));
}

}  // namespace

int main()
{
    benchsupport::HeadlessApplication application;
    CCDesktopWindow* window = benchsupport::openHeadlessContext("bench_hotupdate");
    if (!window)
        return 1;
    CCDirector::sharedDirector()->runWithScene(CCScene::create());
    CCDirector::sharedDirector()->renderFrame();
    fixtures::TempDir dir;
    benchComparison(dir);
    benchRefusal(dir);
    return 0;
}
