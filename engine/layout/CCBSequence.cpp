/*
 * Makes empty sequences that are autoreleased, so a caller must retain those it keeps.
 */
#include "engine/layout/CCBSequence.h"

namespace engine {
namespace extension {

CCBSequence* CCBSequence::create()
{
    CCBSequence* sequence = new CCBSequence();
    sequence->autorelease();
    return sequence;
}

}  // namespace extension
}  // namespace engine
