#ifndef ENGINE_BASE_CCHTTPREQUEST_H
#define ENGINE_BASE_CCHTTPREQUEST_H

#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/CCHandlers.h"
#include "engine/base/CCObject.h"

namespace engine {
namespace extension {

enum CCHttpMethod {
    CCHttpMethodGet = 0,
    CCHttpMethodPost = 1,
    CCHttpMethodNone = 2,
};

// One HTTP request for CCHttpClient::enqueueRequest. The caller fills it in
// before enqueueing and leaves it alone afterwards: the worker thread reads
// it while the transfer runs.
class CCHttpRequest : public CCObject {
public:
    CCHttpRequest() = default;
    // Releases the completion target when one was set.
    ~CCHttpRequest() override;

    void setMethod(CCHttpMethod method) { m_eMethod = method; }
    CCHttpMethod getMethod() const { return m_eMethod; }

    // Full URL; "http://" and "https://" are served.
    void setRequestUrl(const char* url) { m_sUrl = url ? url : ""; }
    const char* getRequestUrl() const { return m_sUrl.c_str(); }

    // Replaces the body by a copy of the bytes; sent only by POST.
    void setBody(const char* bytes, unsigned int count)
    {
        if (bytes && count)
            m_vBody.assign(bytes, bytes + count);
        else
            m_vBody.clear();
    }
    std::vector<char>* getBody() { return &m_vBody; }

    void setTag(const char* tag) { m_sTag = tag ? tag : ""; }
    const char* getTag() const { return m_sTag.c_str(); }

    // Retains the target until the request is destroyed, which happens
    // after its response has been handed to the handler. Setting it again
    // lets go of the earlier target.
    void setCompletionHandler(CCObject* target, CCHttpResponseHandler handler)
    {
        if (target)
            target->retain();
        if (m_pTarget)
            m_pTarget->release();
        m_pTarget = target;
        m_pHandler = handler;
    }
    CCObject* getTarget() const { return m_pTarget; }
    CCHttpResponseHandler getCompletionHandler() const { return m_pHandler; }

    // Not owned.
    void setUserData(void* data) { m_pUserData = data; }
    void* getUserData() const { return m_pUserData; }

    // Byte offset at which a GET resumes ("Range: bytes=N-"); 0 for the
    // whole resource. A server that cannot resume answers 200 with the
    // whole body. A POST is always sent whole.
    void setResumeOffset(int offset) { m_nResumeOffset = offset; }
    int getResumeOffset() const { return m_nResumeOffset; }

    // For a GET: the file that takes the body of a 200 or 206 reply as it
    // arrives, so that what came survives whatever happens to the process
    // afterwards. A 206 goes on at the resume offset (the file is cut there;
    // a file shorter than the offset fails the transfer), a 200 replaces the
    // file's content. The body of any other status stays in the response.
    // The file's folder must exist. Empty (the default): the body is kept in
    // memory.
    void setBodyFile(const std::string& path) { m_sBodyFile = path; }
    const std::string& getBodyFile() const { return m_sBodyFile; }

    // Largest body this request may bring, in bytes; for a body file the
    // bytes before the resume offset count too. 0 (the default): the
    // client's limit.
    void setMaxBodySize(size_t bytes) { m_nMaxBodySize = bytes; }
    size_t getMaxBodySize() const { return m_nMaxBodySize; }

    // Seconds the transfer may go without a byte (the reply's head
    // included) before it fails as stalled, well within the client's
    // transfer time-out; 0 (the default): only that time-out ends it.
    void setStallSeconds(int seconds) { m_nStallSeconds = seconds > 0 ? seconds : 0; }
    int getStallSeconds() const { return m_nStallSeconds; }

private:
    CCHttpMethod m_eMethod = CCHttpMethodNone;
    std::string m_sUrl;
    std::vector<char> m_vBody;
    std::string m_sTag;
    CCObject* m_pTarget = nullptr;
    CCHttpResponseHandler m_pHandler = nullptr;
    void* m_pUserData = nullptr;
    int m_nResumeOffset = 0;
    std::string m_sBodyFile;
    size_t m_nMaxBodySize = 0;
    int m_nStallSeconds = 0;
};

}  // namespace extension
}  // namespace engine

#endif
