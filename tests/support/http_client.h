#pragma once
// A blocking HTTP client for tests that talk to a local server themselves
// (logins before the code under test runs, checks of the server's replies).

#include <curl/curl.h>

#include <map>
#include <string>
#include <vector>

namespace vmtest {

struct HttpReply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
};

// One transfer; `post` null means GET. `from`: the loopback address the
// connection comes from (any 127.x.y.z is this machine, and a server tells
// clients apart by it); empty, the system's choice.
HttpReply httpTransfer(const std::string& url, const std::string* post,
    const std::vector<std::string>& headers = {}, long timeoutMs = 10000, const std::string& from = "");

inline HttpReply httpPost(const std::string& url, const std::string& body, long timeoutMs = 10000)
{
    return httpTransfer(url, &body, {}, timeoutMs);
}

inline HttpReply httpGet(const std::string& url, const std::vector<std::string>& headers = {})
{
    return httpTransfer(url, nullptr, headers);
}

}  // namespace vmtest
