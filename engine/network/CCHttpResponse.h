#ifndef ENGINE_BASE_CCHTTPRESPONSE_H
#define ENGINE_BASE_CCHTTPRESPONSE_H

#include <string>
#include <vector>

#include "engine/base/CCObject.h"
#include "engine/network/CCHttpRequest.h"

namespace engine {
namespace extension {

// The outcome of one request, handed to the request's handler on the main
// thread. It keeps its request alive.
class CCHttpResponse : public CCObject {
public:
    // Retains the request.
    explicit CCHttpResponse(CCHttpRequest* request);
    ~CCHttpResponse() override;

    CCHttpRequest* getRequest() const { return m_pRequest; }
    bool succeeded() const { return m_bSucceeded; }
    // The received bytes in arrival order; a handler may take them.
    std::vector<char>* getBody() { return &m_vBody; }
    // The HTTP status, or -1 when none was received.
    int getStatusCode() const { return m_nStatusCode; }
    // libcurl's text for a failed transfer; empty when the transfer itself
    // completed (a refused status says why through the status code).
    const char* getErrorText() const { return m_sErrorText.c_str(); }
    // Body bytes this transfer wrote to the request's body file (also when
    // it failed later on).
    long long getFileBytes() const { return m_nFileBytes; }
    // The reply announced or brought more than the request's limit.
    bool exceededLimit() const { return m_bExceededLimit; }

    void setSucceeded(bool succeeded) { m_bSucceeded = succeeded; }
    void setStatusCode(int code) { m_nStatusCode = code; }
    void setErrorText(const char* text) { m_sErrorText = text ? text : ""; }
    void setFileBytes(long long bytes) { m_nFileBytes = bytes; }
    void setExceededLimit(bool exceeded) { m_bExceededLimit = exceeded; }

private:
    CCHttpRequest* m_pRequest;
    bool m_bSucceeded = false;
    std::vector<char> m_vBody;
    int m_nStatusCode = -1;
    std::string m_sErrorText;
    long long m_nFileBytes = 0;
    bool m_bExceededLimit = false;
};

}  // namespace extension
}  // namespace engine

#endif
