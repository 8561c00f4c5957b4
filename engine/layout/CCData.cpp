/*
 * Owns a byte buffer until destruction and reports size 0 when that buffer is null.
 */
#include "engine/layout/CCData.h"

namespace engine {
namespace extension {

CCData::CCData(unsigned char* bytes, unsigned long size) : m_pBytes(bytes), m_nSize(bytes ? size : 0)
{ }

CCData::~CCData()
{
    delete[] m_pBytes;
}

}  // namespace extension
}  // namespace engine
