// Seeds of the development server's targets: the forms the game posts and
// the requests it sends, with the framings the server reads (a length,
// chunks, a client that waits for "100 Continue").
#include "tools/fixtures/Files.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string chunked(const std::string& body, size_t piece)
{
    std::string out;
    char size[32];
    for (size_t at = 0; at < body.size(); at += piece) {
        const size_t n = std::min(piece, body.size() - at);
        std::snprintf(size, sizeof size, "%zx", n);
        out += std::string(size) + (at == 0 ? ";name=value" : "") + "\r\n" + body.substr(at, n) + "\r\n";
    }
    return out + "0\r\nTrailer: t\r\n\r\n";
}

// The target's first byte is the size of its reads less one, the second the
// body limit in 16-byte steps.
std::string headSeed(unsigned char piece, unsigned char limit, const std::string& request)
{
    return std::string(1, char(piece)) + std::string(1, char(limit)) + request;
}

}  // namespace

bool devserverSeeds(const std::string& root)
{
    bool ok = true;
    auto seed = [&](const char* target, const std::string& name, const std::string& text) {
        ok = fixtures::writeFile(root + "/" + target + "/" + name, fixtures::bytesOf(text)) && ok;
    };
    const std::string login =
        "email=tester%40example.com&password=secret1&mac=dev&platform=appstore&machine=pc&idfa=0"
        "&from_third_platform=0";
    seed("fuzz_devserver_form", "login", login);
    seed("fuzz_devserver_form", "config", "ver=1.0.0");
    seed("fuzz_devserver_form", "leading-amp", "&mac=visitor%2Ddevice%2D1");
    seed("fuzz_devserver_form", "control", "endpoint=gateway&kind=stall&times=2");
    seed("fuzz_devserver_form", "raw-plus", "select_token=a+b%2Bc&sns_url=http%3A%2F%2F127.0.0.1%3A8642");

    const std::string post = "POST /router.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    seed("fuzz_devserver_head", "get",
        headSeed(255, 16,
            "GET /hot/hot_update_file.json HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=10-\r\n\r\n"));
    seed("fuzz_devserver_head", "length",
        headSeed(7, 16,
            post + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(login.size()) + "\r\n\r\n" + login));
    seed("fuzz_devserver_head", "chunked",
        headSeed(3, 16, post + "Transfer-Encoding: chunked\r\n\r\n" + chunked(login, 16)));
    seed("fuzz_devserver_head", "continue",
        headSeed(0, 16, post + "Expect: 100-continue\r\nContent-Length: 9\r\n\r\nver=1.0.0"));
    seed("fuzz_devserver_head", "over-limit",
        headSeed(31, 1, post + "Transfer-Encoding: chunked\r\n\r\n" + chunked(std::string(64, 'v'), 8)));
    return ok;
}
