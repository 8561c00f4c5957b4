#ifndef ENGINE_LAYOUT_CCDATA_H
#define ENGINE_LAYOUT_CCDATA_H

#include "engine/base/CCObject.h"

namespace engine {
namespace extension {

// A byte buffer and its length. Takes the buffer it is given (allocated with
// new[]) without copying and frees it when destroyed.
class CCData : public CCObject {
public:
    CCData(unsigned char* bytes, unsigned long size);
    ~CCData() override;

    unsigned char* getBytes() const { return m_pBytes; }
    unsigned long getSize() const { return m_nSize; }

private:
    unsigned char* m_pBytes;
    unsigned long m_nSize;
};

}  // namespace extension
}  // namespace engine

#endif
