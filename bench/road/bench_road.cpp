// The start-up road as a player waits for it: from exec of
// `vastmerel --headless` to the city's first frame ("road: the city is
// shown"), against the local development server started as ./run.sh starts
// it. Once with a fresh writable folder (the first run: the shipped seed and
// the downloads) and once with the folder that run left (nothing to fetch).
// On the road the game's clock follows the real time (frames run back to
// back, nothing paces them), so its timelines, fades and waits for replies
// count as long as a player sees them; the figure is not a count of frames.
// Beside them a floor measured in the same run: the same files fetched by a
// plain libcurl client and checked with MD5, the same tables parsed by
// RapidJSON, plus the engine's first frame (`vastmerel --headless --frames 1`).
// Rounds interleave the three; medians are printed, and for each road the
// median moment each step began (the road's own "road: <step> (t s)" lines),
// which shows what the wait is made of.
#include <curl/curl.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/foundation/crypto/MD5.h"

namespace {

double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Runs the program with `env` added; the time from exec to the line holding
// `marker`, or -1 when it never came or the program failed. What it printed
// goes to `printed` when given.
double timeToLine(const std::vector<std::string>& args, const std::vector<std::string>& env,
    const char* marker, std::string* printed = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        for (const std::string& pair : env)
            putenv(const_cast<char*>(pair.c_str()));
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string output;
    char buffer[4096];
    double marked = -1;
    for (;;) {
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        output.append(buffer, static_cast<size_t>(got));
        if (marked < 0 && output.find(marker) != std::string::npos)
            marked = nowMs();
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (printed)
        *printed = output;
    if (marked < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", args[0].c_str(),
            output.substr(output.size() > 3000 ? output.size() - 3000 : 0).c_str());
        return -1;
    }
    return marked - start;
}

size_t collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

bool fetch(CURL* curl, const std::string& url, std::string& body)
{
    body.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    long code = 0;
    return curl_easy_perform(curl) == CURLE_OK &&
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 200;
}

// The floor's downloads: the list, then every file it names, each checked
// against its digest, every table parsed. Milliseconds, or -1.
double fetchFloor(const std::string& base)
{
    const double start = nowMs();
    CURL* curl = curl_easy_init();
    std::string body;
    bool ok = fetch(curl, base + "/hot/hot_update_file.json", body);
    rapidjson::Document list;
    ok = ok && !list.Parse(body.c_str()).HasParseError() && list.HasMember("data") && list["data"].IsArray();
    for (rapidjson::SizeType i = 0; ok && i < list["data"].Size(); ++i) {
        const std::string path = list["data"][i]["path"].GetString();
        ok = fetch(curl, base + "/hot/files/" + path, body) &&
            md5Hex(body) == list["data"][i]["md5"].GetString();
        if (ok && path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0) {
            rapidjson::Document table;
            ok = !table.Parse(body.c_str()).HasParseError();
        }
    }
    curl_easy_cleanup(curl);
    return ok ? nowMs() - start : -1;
}

// The moments (seconds after the road began) of its steps, by name, added
// to `steps`; the step names in the order they came go to `order`.
void collectSteps(const std::string& printed, std::map<std::string, std::vector<double>>& steps,
    std::vector<std::string>& order)
{
    const std::string mark = "road: ";
    for (size_t at = printed.find(mark); at != std::string::npos; at = printed.find(mark, at + 1)) {
        const size_t open = printed.find(" (", at);
        const size_t end = printed.find('\n', at);
        if (open == std::string::npos || open > end)
            continue;
        const std::string step = printed.substr(at + mark.size(), open - at - mark.size());
        if (step.compare(0, 5, "done,") == 0 || step == "the city is shown")
            continue;
        if (std::find(order.begin(), order.end(), step) == order.end())
            order.push_back(step);
        steps[step].push_back(std::atof(printed.c_str() + open + 2));
    }
}

void printSteps(const char* road, const std::map<std::string, std::vector<double>>& steps,
    const std::vector<std::string>& order)
{
    std::printf("  %s, median moment each step began:", road);
    for (const std::string& step : order)
        std::printf(" %s %.2f s;", step.c_str(), median(steps.at(step)));
    std::printf("\n");
}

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
        execl(VM_DEVSERVER_PATH, VM_DEVSERVER_PATH, "--port", "0", static_cast<char*>(nullptr));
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
    const std::vector<std::string> road = {VM_GAME_PATH, "--headless", "--screenshot", shot};
    const std::vector<std::string> firstFrame = {
        VM_GAME_PATH, "--headless", "--frames", "1", "--screenshot", shot};
    const std::string url = "VM_SERVER_URL=" + base + "/router.php";

    std::vector<double> fresh, upToDate, downloads, frame;
    std::map<std::string, std::vector<double>> freshSteps, upToDateSteps;
    std::vector<std::string> freshOrder, upToDateOrder;
    bool ok = true;
    for (int i = 0; ok && i < rounds; ++i) {
        const std::string home = root + "/home" + std::to_string(i);
        std::filesystem::create_directories(home);
        const std::vector<std::string> env = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data", url};
        std::string printed;
        const double a = timeToLine(road, env, "road: the city is shown", &printed);
        collectSteps(printed, freshSteps, freshOrder);
        const double b = timeToLine(road, env, "road: the city is shown", &printed);
        collectSteps(printed, upToDateSteps, upToDateOrder);
        const double d = fetchFloor(base);
        const double f = timeToLine(firstFrame, env, "first frame presented");
        ok = a >= 0 && b >= 0 && d >= 0 && f >= 0;
        fresh.push_back(a);
        upToDate.push_back(b);
        downloads.push_back(d);
        frame.push_back(f);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(root);
    curl_global_cleanup();
    if (!ok)
        return 1;

    const double floor = median(downloads) + median(frame);
    std::printf("medians of %d rounds\n", rounds);
    std::printf("%-52s %9.1f ms\n", "road, fresh writable folder (seed + downloads)", median(fresh));
    std::printf("%-52s %9.1f ms\n", "road, up-to-date writable folder", median(upToDate));
    printSteps("fresh", freshSteps, freshOrder);
    printSteps("up-to-date", upToDateSteps, upToDateOrder);
    std::printf("%-52s %9.1f ms\n", "floor: libcurl + MD5 + RapidJSON of the same files", median(downloads));
    std::printf("%-52s %9.1f ms\n", "floor: the engine's first frame", median(frame));
    const double ratio = median(fresh) / floor;
    std::printf("fresh road / floor %.2f (target <= 1.5): %s\n", ratio, ratio <= 1.5 ? "met" : "missed");
    return 0;
}
