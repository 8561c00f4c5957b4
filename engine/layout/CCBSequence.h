/*
 * Holds a timeline's length, name and id, with the id of the sequence to play after it. The
 * objects are plain records: the layout reader fills them through the setters, which check no
 * ranges.
 */
#ifndef ENGINE_LAYOUT_CCBSEQUENCE_H
#define ENGINE_LAYOUT_CCBSEQUENCE_H

#include <string>

#include "engine/base/CCObject.h"

namespace engine {
namespace extension {

// One named timeline of a layout file.
class CCBSequence : public CCObject {
public:
    static CCBSequence* create();

    float duration() const { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }
    const char* name() const { return m_sName.c_str(); }
    // Null becomes the empty string, so name() has a valid pointer to return.
    void setName(const char* name) { m_sName = name ? name : ""; }
    int sequenceId() const { return m_nSequenceId; }
    void setSequenceId(int id) { m_nSequenceId = id; }
    // -1: nothing follows this sequence.
    int chainedSequenceId() const { return m_nChainedSequenceId; }
    void setChainedSequenceId(int id) { m_nChainedSequenceId = id; }

private:
    float m_fDuration = 0;
    std::string m_sName;
    int m_nSequenceId = 0;
    // Starts at 0, not at -1, so a sequence without a follower must be told so.
    int m_nChainedSequenceId = 0;
};

}  // namespace extension
}  // namespace engine

#endif
