// Everything the generated engine bindings refer to.
#pragma once

#include <string>

#include "engine/actions/CCAction.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCGeometry.h"
#include "engine/base/CCNotificationCenter.h"
#include "engine/base/CCObject.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCSet.h"
#include "engine/base/CCString.h"
#include "engine/base/CCTouch.h"
#include "engine/base/lua/tolua_fix.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "engine/scene/ccTypes.h"

using namespace engine;
