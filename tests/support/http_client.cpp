/*
 * Runs one libcurl transfer to its end on the calling thread. While it runs, libcurl hands the
 * reply to two collectors, which fill the body and the headers; the transfer's result and the HTTP
 * status are stored afterwards.
 */
#include "support/http_client.h"

#include <cctype>

namespace vmtest {

namespace {

// A body may come in several pieces, so each is appended. Returning any other count makes libcurl
// abort the transfer.
size_t collectBody(char* data, size_t size, size_t n, void* user)
{
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

size_t collectHeader(char* data, size_t size, size_t n, void* user)
{
    std::string line(data, size * n);
    size_t colon = line.find(':');
    // The status line and the closing blank line normally have no colon and are skipped. A
    // repeated name keeps its last value.
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // For a blank value the search gives npos, and npos + 1 is 0, so everything is erased.
        value.erase(value.find_last_not_of("\r\n ") + 1);
        (*static_cast<std::map<std::string, std::string>*>(user))[name] = value;
    }
    return size * n;
}

}  // namespace

HttpReply httpTransfer(const std::string& url, const std::string* post,
    const std::vector<std::string>& headers, long timeoutMs, const std::string& from)
{
    HttpReply reply;
    CURL* curl = curl_easy_init();
    curl_slist* list = nullptr;
    for (const std::string& h : headers)
        list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    if (list)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // The "host!" prefix makes libcurl read the text as an address, not an interface name.
    const std::string source = "host!" + from;
    if (!from.empty())
        curl_easy_setopt(curl, CURLOPT_INTERFACE, source.c_str());
    if (post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy this body; it must outlive the transfer.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(post->size()));
    }
    reply.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return reply;
}

}  // namespace vmtest
