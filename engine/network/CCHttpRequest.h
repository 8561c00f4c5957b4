#ifndef ENGINE_BASE_CCHTTPREQUEST_H
#define ENGINE_BASE_CCHTTPREQUEST_H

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
    // whole resource. A POST is always sent whole.
    void setResumeOffset(int offset) { m_nResumeOffset = offset; }
    int getResumeOffset() const { return m_nResumeOffset; }

private:
    CCHttpMethod m_eMethod = CCHttpMethodNone;
    std::string m_sUrl;
    std::vector<char> m_vBody;
    std::string m_sTag;
    CCObject* m_pTarget = nullptr;
    CCHttpResponseHandler m_pHandler = nullptr;
    void* m_pUserData = nullptr;
    int m_nResumeOffset = 0;
};

}  // namespace extension
}  // namespace engine

#endif
