// The start-up road: from exec of `vastmerel --headless` to the city's first
// frame ("road: the city is shown"), against the local development server
// started as ./run.sh starts it. Once with a fresh writable folder (the
// first run: the shipped seed and the downloads) and once with the folder
// that run left (nothing to fetch).
//
// Each road is played twice. On the real clock, as a player waits for it
// (frames back to back, the game's clock following the real time). And with
// --skip-waits, whose clock leaps over what the game only waits for (the
// splash's and the title's timelines, fades, the paced hot-update bar, the
// driver's pause before each tap) while every reply is waited for: its time
// is the road's work, less the drawing of the frames it still shows while it
// leaps (a frame there is only because the game waits) and of the frames
// that take the replies (replies are handed over one a frame, so the hot
// update's files, fetched one after the other, draw a frame each: the
// pacing's, as a display would pace them). The waits are the difference,
// step by step. The work with the reply frames' drawing counted in is
// printed too.
//
// The work is set against a floor measured in the same run, the least a
// program must do for the same road: the same requests (configuration,
// install count, visitor check, visitor login with the server list, the
// game-server login, the hot-update list and "player.init" through the
// gateway's codec) by a plain libcurl client; the same files, taken from the
// shipped seed where its digest matches and downloaded otherwise, each
// checked with MD5 and written (synced, then renamed into place, as the game
// writes what it keeps), the tables among them parsed by RapidJSON;
// and the engine's first frame (`vastmerel --headless --frames 1`), from a
// fresh writable folder for the fresh road (no shader binaries, no font
// lookups kept), from a used one for the up-to-date road, which fetches and
// writes nothing but checks the list against the one it installed.
// Rounds interleave all of them; medians are printed, with the spread of the
// work over the rounds.
#include <curl/curl.h>
#include <fcntl.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/child_run.h"
#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/crypto/MD5.h"
#include "game/foundation/crypto/RequestCodec.h"
#include "support/control_token.h"

namespace {

using benchsupport::median;
using benchsupport::nowMs;

// Runs the program with `env` added; the time from exec to the line holding
// `marker`, or -1 when it never came or the program failed. What it printed
// goes to `printed` when given.
double timeToLine(const std::vector<std::string>& args, const std::vector<std::string>& env,
    const char* marker, std::string* printed = nullptr)
{
    benchsupport::ChildRun run = benchsupport::runToLine(args, marker, env, true);
    if (printed)
        *printed = std::move(run.output);
    return run.ok ? run.markedMs : -1;
}

size_t collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

bool fetch(CURL* curl, const std::string& url, std::string& body, const std::string* post = nullptr)
{
    body.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (post) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(post->size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    long code = 0;
    return curl_easy_perform(curl) == CURLE_OK &&
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 200;
}

// A form's JSON reply with "result" 1, parsed into `reply`.
bool postForm(CURL* curl, const std::string& url, const std::string& form, rapidjson::Document& reply)
{
    std::string body;
    return fetch(curl, url, body, &form) && !reply.Parse(body.c_str()).HasParseError() && reply.IsObject() &&
        reply.HasMember("result") && reply["result"].IsInt() && reply["result"].GetInt() == 1;
}

std::string escaped(CURL* curl, const std::string& text)
{
    char* out = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    std::string result = out ? out : "";
    curl_free(out);
    return result;
}

std::string compact(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

std::string member(const rapidjson::Value& object, const char* name)
{
    return object.IsObject() && object.HasMember(name) && object[name].IsString() ? object[name].GetString()
                                                                                  : std::string();
}

bool readFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Written as the game must write what it keeps: to a temporary file, on the
// disk before it is renamed into place.
bool writeFile(const std::string& path, const std::string& bytes)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string temporary = path + ".part";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    const bool written = done == bytes.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !written)
        return false;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

// The floor's requests up to the hot-update list, and "player.init" after
// it; with `fresh` the files the list names, from the seed in `seed` where
// the digest matches and downloaded otherwise, into `folder`; without it
// the list is compared against the one installed there. Every table read.
struct FloorFigures {
    double requestsMs = -1;  // every request but the files
    double filesMs = -1;  // files fetched or copied, checked, written; tables parsed
};

FloorFigures runFloor(const std::string& base, const std::string& seed, const std::string& folder,
    const std::string& mac, bool fresh)
{
    FloorFigures figures;
    CURL* curl = curl_easy_init();
    double requests = 0;
    double start = nowMs();
    rapidjson::Document config, install, visitor, login, game, list, init;
    bool ok =
        postForm(curl, base + "/router.php", "ver=" VM_APP_VERSION, config) && config["data"].IsObject();
    const std::string account = ok ? member(config["data"], "url") : "";
    const std::string device = "&mac=" + escaped(curl, mac);
    ok = ok &&
        postForm(curl, account + "/count_install.php",
            device.substr(1) + "&idfa=0&machine=pc&from_third_platform=0", install);
    ok = ok && postForm(curl, account + "/can_visitor.php", device, visitor);
    ok = ok &&
        postForm(curl, account + "/visitor_login.php",
            device.substr(1) + "&platform=appstore&machine=pc&idfa=0&from_third_platform=0", login);
    const rapidjson::Value* server = nullptr;
    if (ok && login["data"].IsObject() && login["data"].HasMember("game_server") &&
        login["data"]["game_server"].IsArray() && !login["data"]["game_server"].Empty())
        server = &login["data"]["game_server"][0];
    ok = ok && server && login["data"].HasMember("player_data");
    if (ok) {
        const std::string form = "select_token=" + escaped(curl, member(*server, "select_token")) +
            "&sns_url=" + escaped(curl, member(login["data"], "sns_url")) +
            "&player_data=" + escaped(curl, compact(login["data"]["player_data"]));
        ok = postForm(curl, member(*server, "game_base_url"), form, game) && game["data"].IsObject() &&
            game["data"].HasMember("resouces");
    }
    std::string body;
    const std::string listUrl = ok ? member(game["data"]["resouces"], "file") : "";
    const std::string filesUrl = ok ? member(game["data"]["resouces"], "url") : "";
    ok = ok && fetch(curl, listUrl, body) && !list.Parse(body.c_str()).HasParseError() && list.IsObject() &&
        list.HasMember("data") && list["data"].IsArray();
    requests += nowMs() - start;

    // The files: the list against what is installed (up to date), or every
    // file seeded or fetched (fresh).
    start = nowMs();
    const std::string installedPath = folder + "/installed_list.json";
    rapidjson::Document installed;
    std::string installedText;
    std::map<std::string, std::string> installedDigests;
    if (ok && !fresh && readFile(installedPath, installedText) &&
        !installed.Parse(installedText.c_str()).HasParseError() && installed.IsObject() &&
        installed.HasMember("data") && installed["data"].IsArray())
        for (const rapidjson::Value& entry : installed["data"].GetArray())
            installedDigests[member(entry, "path")] = member(entry, "md5");
    std::string bytes;
    for (rapidjson::SizeType i = 0; ok && i < list["data"].Size(); ++i) {
        const std::string path = member(list["data"][i], "path");
        const std::string digest = member(list["data"][i], "md5");
        const std::string local = folder + "/download/" + path;
        const auto known = installedDigests.find(path);
        if (known == installedDigests.end() || known->second != digest) {
            const bool seeded = readFile(seed + "/" + path, bytes) && md5Hex(bytes) == digest;
            ok = (seeded || (fetch(curl, filesUrl + path, bytes) && md5Hex(bytes) == digest)) &&
                writeFile(local, bytes);
        } else {
            ok = readFile(local, bytes);
        }
        if (ok && path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0) {
            rapidjson::Document table;
            ok = !table.Parse(bytes.c_str()).HasParseError();
        }
    }
    ok = ok && writeFile(installedPath, body);
    figures.filesMs = nowMs() - start;

    // "player.init" through the gateway, encoded and signed as the game sends it.
    start = nowMs();
    if (ok) {
        timeval now;
        gettimeofday(&now, nullptr);
        const std::string stamp1 = std::to_string(now.tv_usec) + std::to_string(now.tv_sec);
        const std::string stamp2 = std::to_string(now.tv_sec) + "." + std::to_string(now.tv_usec);
        rapidjson::Document batch(rapidjson::kArrayType);
        auto& alloc = batch.GetAllocator();
        rapidjson::Value head(rapidjson::kArrayType), queue(rapidjson::kArrayType),
            request(rapidjson::kArrayType);
        const std::string uid = member(login["data"]["player_data"], "uid");
        head.PushBack(rapidjson::Value(uid.c_str(), alloc), alloc);
        head.PushBack(rapidjson::Value(stamp1.c_str(), alloc), alloc);
        head.PushBack(rapidjson::Value(stamp2.c_str(), alloc), alloc);
        head.PushBack(rapidjson::Value("", alloc), alloc);
        request.PushBack(rapidjson::Value("player.init", alloc), alloc);
        queue.PushBack(request, alloc);
        batch.PushBack(head, alloc);
        batch.PushBack(queue, alloc);
        const std::string text = compact(batch);
        rapidjson::Document envelope(rapidjson::kObjectType);
        auto& ealloc = envelope.GetAllocator();
        envelope.AddMember("data", rapidjson::Value(text.c_str(), ealloc), ealloc);
        envelope.AddMember("hotver",
            list.HasMember("version") && list["version"].IsInt() ? list["version"].GetInt() : 0, ealloc);
        envelope.AddMember("sid", rapidjson::Value(member(game["data"], "sid").c_str(), ealloc), ealloc);
        const std::string salted =
            std::string(GatewaySecrets::kSignatureSalt, GatewaySecrets::kSignatureSaltLength) + text;
        envelope.AddMember("sig", rapidjson::Value(md5Hex(salted).c_str(), ealloc), ealloc);
        envelope.AddMember("subver", VM_APP_VERSION, ealloc);
        envelope.AddMember("ver", VM_APP_VERSION, ealloc);
        const std::string posted = RequestCodec::encode(compact(envelope));
        const std::string gateway = member(*server, "game_base_url");
        ok = fetch(curl, gateway + (gateway.empty() || gateway.back() != '/' ? "/" : "") + "gateway.php",
            body, &posted);
        const std::string reply = ok ? RequestCodec::decode(body) : "";
        ok = ok && !init.Parse(reply.c_str()).HasParseError() && init.IsObject() &&
            init.HasMember("result") && init["result"].IsArray() && init["result"].Size() == 1;
    }
    requests += nowMs() - start;
    curl_easy_cleanup(curl);
    if (ok)
        figures.requestsMs = requests;
    else
        figures.filesMs = -1;
    return figures;
}

// A road's steps in the order they came: the moment each began (seconds on
// the road's own clock, less the time spent drawing the frames of the waits
// it leapt over, when it leapt), then the city's first frame as the last
// entry.
using Steps = std::vector<std::pair<std::string, double>>;

// The seconds a road's line says were drawn `what` ("drawn in them ",
// "drawn to take replies "), 0 when it does not say.
double drawnOf(const std::string& printed, size_t from, size_t end, const std::string& what)
{
    const size_t at = printed.find(what, from);
    return at < end ? std::atof(printed.c_str() + at + what.size()) : 0.0;
}

// The drawing a road's work leaves out: the frames of the leaps, and those
// that took replies unless `replyFramesAreWork`.
double drawingOf(const std::string& printed, size_t from, size_t end, bool replyFramesAreWork)
{
    return drawnOf(printed, from, end, "drawn in them ") +
        (replyFramesAreWork ? 0.0 : drawnOf(printed, from, end, "drawn to take replies "));
}

Steps stepsOf(const std::string& printed)
{
    Steps steps;
    const std::string mark = "road: ";
    for (size_t at = printed.find(mark); at != std::string::npos; at = printed.find(mark, at + 1)) {
        const size_t open = printed.find(" (", at);
        const size_t end = printed.find('\n', at);
        if (open == std::string::npos || open > end)
            continue;
        const std::string step = printed.substr(at + mark.size(), open - at - mark.size());
        // "city" begins at the city's first frame, where the road ends.
        if (step.compare(0, 5, "done,") == 0 || step == "city")
            continue;
        steps.emplace_back(
            step, std::atof(printed.c_str() + open + 2) - drawingOf(printed, open, end, false));
        if (step == "the city is shown")
            break;
    }
    return steps;
}

// One kind of road over the rounds: its time to the city and each step's
// length, by step name, on the real clock and leaping the waits.
struct RoadFigures {
    static constexpr const char* kStart = "exec to splash";
    std::vector<double> realMs, workMs, workReplyFramesMs;
    std::map<std::string, std::vector<double>> realSteps, workSteps;
    std::vector<std::string> order;

    // The first entry is what comes before the first step: the start up to
    // the splash, from exec.
    static void add(double ms, const Steps& steps, std::map<std::string, std::vector<double>>& into,
        std::vector<std::string>& order)
    {
        if (order.empty())
            order.push_back(kStart);
        if (!steps.empty())
            into[kStart].push_back(ms - 1e3 * (steps.back().second - steps.front().second));
        for (size_t i = 0; i + 1 < steps.size(); ++i) {
            const std::string& name = steps[i].first;
            if (std::find(order.begin(), order.end(), name) == order.end())
                order.push_back(name);
            into[name].push_back(1e3 * (steps[i + 1].second - steps[i].second));
        }
    }
    void addReal(double ms, const std::string& printed)
    {
        realMs.push_back(ms);
        add(ms, stepsOf(printed), realSteps, order);
    }
    // Leaping the waits, the frames drawn only because the game waited or
    // paced its replies count with the waits, not the work.
    void addWork(double ms, const std::string& printed)
    {
        const size_t city = printed.find("road: the city is shown");
        const size_t end = printed.find('\n', city);
        double work = ms, withReplyFrames = ms;
        if (city != std::string::npos) {
            work -= 1e3 * drawingOf(printed, city, end, false);
            withReplyFrames -= 1e3 * drawingOf(printed, city, end, true);
        }
        workMs.push_back(work);
        workReplyFramesMs.push_back(withReplyFrames);
        add(work, stepsOf(printed), workSteps, order);
    }

    void print(const char* name, double floor) const
    {
        const double real = median(realMs), work = median(workMs);
        const auto spread = std::minmax_element(workMs.begin(), workMs.end());
        std::printf("%s road\n", name);
        std::printf("  %-48s %9.1f ms\n", "to the city on the real clock", real);
        std::printf("  %-48s %9.1f ms (rounds %.1f to %.1f, spread %.0f %%)\n", "work (the waits leapt)",
            work, *spread.first, *spread.second, 100.0 * (*spread.second - *spread.first) / work);
        std::printf("  %-48s %9.1f ms\n", "waits (real clock - work)", real - work);
        std::printf("  %-48s %9.1f ms\n", "floor", floor);
        const double ratio = work / floor;
        std::printf("  work / floor %.2f (target <= 1.5): %s\n", ratio, ratio <= 1.5 ? "met" : "missed");
        const double withReplyFrames = median(workReplyFramesMs);
        std::printf("  %-48s %9.1f ms (/ floor %.2f)\n", "work with the reply frames' drawing",
            withReplyFrames, withReplyFrames / floor);
        std::printf("  %-14s %12s %12s %12s\n", "step", "real clock", "work", "waits");
        for (const std::string& step : order) {
            const auto r = realSteps.find(step);
            const auto w = workSteps.find(step);
            // A step some rounds skip (the story shows once per version) counts as 0 in them.
            const double rm = r == realSteps.end() ? 0 : median(r->second) * r->second.size() / realMs.size();
            const double wm = w == workSteps.end() ? 0 : median(w->second) * w->second.size() / workMs.size();
            std::printf("  %-14s %9.1f ms %9.1f ms %9.1f ms\n", step.c_str(), rm, wm, rm - wm);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0)
        rounds = std::max(1, std::atoi(argv[2]));
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("EGL_PLATFORM", "surfaceless", 1);
    curl_global_init(CURL_GLOBAL_DEFAULT);

    // The server, on a port it chooses; its first line names it.
    int fds[2];
    if (pipe(fds) != 0)
        return 1;
    const pid_t server = fork();
    if (server == 0) {
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(VM_DEVSERVER_PATH, VM_DEVSERVER_PATH, "--port", "0", "--store", ":memory:", "--control-token",
            vmtest::kControlToken, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string first;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        first += c;
    const std::string marker = "listening on ";
    const size_t at = first.find(marker);
    const size_t end = at == std::string::npos ? at : first.find(' ', at + marker.size());
    if (end == std::string::npos) {
        std::fprintf(stderr, "the development server did not start: %s\n", first.c_str());
        kill(server, SIGTERM);
        return 1;
    }
    const std::string base = first.substr(at + marker.size(), end - at - marker.size());
    // The server logs a line per request; nobody reads them.
    if (fork() == 0) {
        while (read(fds[0], &c, 1) == 1) { }
        _exit(0);
    }
    close(fds[0]);

    const char* tmp = std::getenv("TMPDIR");
    const std::string root = std::string(tmp ? tmp : "/tmp") + "/bench_road." + std::to_string(getpid());
    const std::string shot = root + "/shot.png";
    const std::string seed = std::filesystem::path(VM_GAME_PATH).parent_path().string() + "/res/download";
    const std::vector<std::string> road = {VM_GAME_PATH, "--headless", "--screenshot", shot};
    const std::vector<std::string> leaping = {
        VM_GAME_PATH, "--headless", "--skip-waits", "--screenshot", shot};
    const std::vector<std::string> firstFrame = {
        VM_GAME_PATH, "--headless", "--frames", "1", "--screenshot", shot};
    const std::string url = "VM_SERVER_URL=" + base + "/router.php";
    auto envOf = [&](const std::string& home) {
        std::filesystem::create_directories(home);
        return std::vector<std::string> {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data", url,
            // The control token the server is started with and the game's
            // roads carry (the ledger reads the player's record, the leaps
            // move the clock).
            std::string("VM_CONTROL_TOKEN=") + vmtest::kControlToken};
    };

    RoadFigures fresh, upToDate;
    std::vector<double> freshRequests, freshFiles, coldFrame, requests, files, warmFrame;
    bool ok = true;
    for (int i = 0; ok && i < rounds; ++i) {
        const std::string round = root + "/" + std::to_string(i);
        std::string printed;
        // The roads on the real clock, then leaping the waits, each in a
        // writable folder of its own: fresh, then up to date.
        const std::vector<std::string> realEnv = envOf(round + "/real");
        double ms = timeToLine(road, realEnv, "road: the city is shown", &printed);
        ok = ms >= 0;
        fresh.addReal(ms, printed);
        ms = ok ? timeToLine(road, realEnv, "road: the city is shown", &printed) : -1;
        ok = ms >= 0;
        upToDate.addReal(ms, printed);
        const std::vector<std::string> workEnv = envOf(round + "/work");
        ms = ok ? timeToLine(leaping, workEnv, "road: the city is shown", &printed) : -1;
        ok = ms >= 0;
        fresh.addWork(ms, printed);
        ms = ok ? timeToLine(leaping, workEnv, "road: the city is shown", &printed) : -1;
        ok = ms >= 0;
        upToDate.addWork(ms, printed);

        // The floor, fresh and then up to date.
        const std::string folder = round + "/floor";
        FloorFigures f = runFloor(
            base, seed, folder, "bench-floor-" + std::to_string(getpid()) + "-" + std::to_string(i), true);
        const std::vector<std::string> frameEnv = envOf(round + "/frame");
        const double cold = timeToLine(firstFrame, frameEnv, "first frame presented");
        FloorFigures u = runFloor(
            base, seed, folder, "bench-floor-" + std::to_string(getpid()) + "-" + std::to_string(i), false);
        const double warm = timeToLine(firstFrame, frameEnv, "first frame presented");
        ok = ok && f.requestsMs >= 0 && u.requestsMs >= 0 && cold >= 0 && warm >= 0;
        if (!ok && (f.requestsMs < 0 || u.requestsMs < 0))
            std::fprintf(stderr, "bench_road: the floor's requests failed\n");
        freshRequests.push_back(f.requestsMs);
        freshFiles.push_back(f.filesMs);
        coldFrame.push_back(cold);
        requests.push_back(u.requestsMs);
        files.push_back(u.filesMs);
        warmFrame.push_back(warm);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(root);
    curl_global_cleanup();
    if (!ok)
        return 1;

    const double freshFloor = median(freshRequests) + median(freshFiles) + median(coldFrame);
    const double upToDateFloor = median(requests) + median(files) + median(warmFrame);
    std::printf("medians of %d rounds\n", rounds);
    std::printf(
        "floor, fresh:      requests %.1f ms + files (seed or download, MD5, write, JSON) %.1f ms + first "
        "frame, cold caches %.1f ms = %.1f ms\n",
        median(freshRequests), median(freshFiles), median(coldFrame), freshFloor);
    std::printf("floor, up to date: requests %.1f ms + list checked, tables read %.1f ms + first frame, warm "
                "caches %.1f ms = %.1f ms\n",
        median(requests), median(files), median(warmFrame), upToDateFloor);
    fresh.print("fresh writable folder (seed + downloads):", freshFloor);
    upToDate.print("up-to-date writable folder:", upToDateFloor);
    return 0;
}
