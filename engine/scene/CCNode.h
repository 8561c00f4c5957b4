#pragma once

#include <cstdint>
#include <memory>

#include "engine/base/CCAffineTransform.h"
#include "engine/base/CCGeometry.h"
#include "engine/base/CCHandlers.h"
#include "engine/base/CCObject.h"

namespace engine {

class CCAction;
class CCActionManager;
class CCArray;
class CCCamera;
class CCGLProgram;
class CCGridProtocol;
class CCScheduler;
class CCTouch;

// Tag of a node that has none.
const int kCCNodeTagInvalid = -1;

// Node events sent to the script engine.
enum {
    kCCNodeOnEnter = 0,
    kCCNodeOnExit = 1,
    kCCNodeOnEnterTransitionDidFinish = 2,
    kCCNodeOnExitTransitionDidStart = 3,
};

// Base of everything that is drawn. A node has a 2D transform (position,
// anchor point, content size, scale, rotation, skew), a z order and a tag,
// a retained list of children sorted lazily by z order and arrival, and a
// weak pointer to its parent. While it is part of the running scene it is
// "running": its timers and actions run; outside it they stay registered
// but paused.
class CCNode : public CCObject {
public:
    CCNode();
    ~CCNode() override;

    static CCNode* create();

    // Text "<CCNode | Tag = n>", valid until the current pool drains.
    const char* description();

    // --- properties ---------------------------------------------------------
    virtual int getZOrder() const { return m_nZOrder; }
    // Writes the z order without touching the parent's order (batch nodes
    // keep their own order).
    void storeZOrder(int z) { m_nZOrder = z; }

    virtual float getVertexZ() const { return m_pExtras ? m_pExtras->vertexZ : 0.0f; }
    virtual void setVertexZ(float z);

    virtual float getRotation() const { return m_fRotation; }
    virtual void setRotation(float degrees);

    virtual float getScaleX() const { return m_fScaleX; }
    virtual void setScaleX(float scale);
    virtual float getScaleY() const { return m_fScaleY; }
    virtual void setScaleY(float scale);
    float getScale() const { return m_fScaleX; }
    void setScale(float scale);

    virtual const CCPoint& getPosition() const { return extras().position; }
    virtual void setPosition(const CCPoint& position);
    void getPosition(float* x, float* y) const;
    CCPoint getPositionLua() const { return CCPoint(m_obPosition.x, m_obPosition.y); }
    float getPositionX() const { return m_obPosition.x; }
    float getPositionY() const { return m_obPosition.y; }
    void setPositionX(float x);
    void setPositionY(float y);
    void setPosition(float x, float y);

    virtual float getSkewX() const { return m_pExtras ? m_pExtras->skewX : 0.0f; }
    virtual void setSkewX(float degrees);
    virtual float getSkewY() const { return m_pExtras ? m_pExtras->skewY : 0.0f; }
    virtual void setSkewY(float degrees);

    virtual CCArray* getChildren() const { return m_pChildren; }
    unsigned int getChildrenCount() const;

    // Made on first use.
    virtual CCCamera* getCamera();
    virtual CCGridProtocol* getGrid() const { return m_pExtras ? m_pExtras->grid : nullptr; }
    virtual void setGrid(CCGridProtocol* grid);

    virtual bool isVisible() const { return m_bVisible; }
    virtual void setVisible(bool visible) { m_bVisible = visible; }

    virtual const CCPoint& getAnchorPoint() const { return extras().anchorPoint; }
    virtual void setAnchorPoint(const CCPoint& point);
    // The anchor point times the content size.
    virtual const CCPoint& getAnchorPointInPoints() const;

    virtual const CCSize& getContentSize() const { return extras().contentSize; }
    virtual void setContentSize(const CCSize& size);

    bool isRunning() const { return m_bRunning; }

    virtual CCNode* getParent() const { return m_pParent; }
    virtual void setParent(CCNode* parent) { m_pParent = parent; }

    void ignoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return m_bIgnoreAnchorPointForPosition; }

    virtual int getTag() const { return m_nTag; }
    virtual void setTag(int tag) { m_nTag = tag; }

    virtual void* getUserData() const { return m_pExtras ? m_pExtras->userData : nullptr; }
    virtual void setUserData(void* data);
    virtual CCObject* getUserObject() const { return m_pExtras ? m_pExtras->userObject : nullptr; }
    virtual void setUserObject(CCObject* object);

    virtual CCGLProgram* getShaderProgram() const { return m_pShaderProgram; }
    virtual void setShaderProgram(CCGLProgram* program);

    virtual int getOrderOfArrival() const { return m_nOrderOfArrival; }
    virtual void setOrderOfArrival(int order) { m_nOrderOfArrival = order; }

    virtual int getGLServerState() const { return m_eGLServerState; }
    virtual void setGLServerState(int state) { m_eGLServerState = state; }

    virtual CCActionManager* getActionManager() const { return actionManager(); }
    virtual void setActionManager(CCActionManager* manager);
    virtual CCScheduler* getScheduler() const { return scheduler(); }
    virtual void setScheduler(CCScheduler* scheduler);

    // Script kind taken from the script engine installed at construction.
    int getScriptKind() const { return m_nScriptKind; }
    int getScriptHandler() const { return m_pExtras ? m_pExtras->scriptHandler : 0; }

    // --- life cycle ---------------------------------------------------------
    virtual void onSceneEnter();
    virtual void onSceneEnterTransitionDone();
    virtual void onSceneExit();
    virtual void onSceneExitTransitionStart();

    virtual void registerScriptHandler(int handler);
    virtual void unregisterScriptHandler();

    // --- children -----------------------------------------------------------
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    CCNode* getChildByTag(int tag);
    virtual void removeChild(CCNode* child, bool cleanup);
    void removeChildByTag(int tag, bool cleanup);
    void removeFromParentAndCleanup(bool cleanup);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(CCNode* child, int zOrder);
    virtual void sortAllChildren();

    // Stops the node's actions and timers for good, and its children's.
    virtual void cleanup();

    // --- drawing ------------------------------------------------------------
    virtual void draw();
    virtual void visit();
    // Applies this node's transform to the current model-view matrix.
    void transform();
    // Applies every ancestor's transform, the outermost first.
    void transformAncestors();

    // --- geometry -----------------------------------------------------------
    virtual CCAffineTransform nodeToParentTransform();
    virtual CCAffineTransform parentToNodeTransform();
    virtual CCAffineTransform nodeToWorldTransform();
    virtual CCAffineTransform worldToNodeTransform();

    CCRect boundingBox();
    CCPoint convertToNodeSpace(const CCPoint& worldPoint);
    CCPoint convertToWorldSpace(const CCPoint& nodePoint);
    CCPoint convertToNodeSpaceAR(const CCPoint& worldPoint);
    CCPoint convertToWorldSpaceAR(const CCPoint& nodePoint);
    CCPoint convertTouchToNodeSpace(CCTouch* touch);
    CCPoint convertTouchToNodeSpaceAR(CCTouch* touch);

    // --- actions ------------------------------------------------------------
    // Runs paused while the node is not running. Returns the action.
    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions();

    // --- scheduling ---------------------------------------------------------
    void scheduleUpdate();
    void scheduleUpdate(int priority);
    void unscheduleUpdate();
    void scheduleTimer(CCTimerHandler handler);
    void scheduleTimer(CCTimerHandler handler, float interval);
    void scheduleTimer(CCTimerHandler handler, float interval, unsigned int repeat, float delay);
    void scheduleTimerOnce(CCTimerHandler handler, float delay);
    void unscheduleTimer(CCTimerHandler handler);
    void unscheduleAllTimers();
    // Used by the life cycle; public for the few callers that manage a
    // subtree by hand.
    void resumeSchedulerAndActions();
    void pauseSchedulerAndActions();

protected:
    // Detaches one child: exit steps while running, cleanup when asked,
    // parent cleared, then removal from the array (which releases it).
    void detachChild(CCNode* child, bool doCleanup);
    void insertChild(CCNode* child, int z);
    void setDirty() { m_bTransformDirty = m_bInverseDirty = true; }
    void sendScriptEvent(int event);

    // What few nodes use, made on first use so that the many nodes of a
    // scene do not carry it: a camera, a grid, the user's data and object,
    // the cached inverse of the transform, skew, vertex z, the script
    // handler, the position, anchor point, content size and anchor point in
    // points as the objects their getters hand out (the node itself keeps
    // them as plain values, and works the last out from two of them), and
    // what a subclass keeps for its few users.
    struct SubclassExtras {
        virtual ~SubclassExtras() = default;
    };
    struct Extras {
        CCCamera* camera = nullptr;
        CCGridProtocol* grid = nullptr;
        void* userData = nullptr;
        CCObject* userObject = nullptr;
        CCAffineTransform inverse = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
        float skewX = 0.0f;
        float skewY = 0.0f;
        float vertexZ = 0.0f;
        int scriptHandler = 0;
        CCPoint anchorPointInPoints;
        // Kept current by the setters once made.
        CCPoint position;
        CCPoint anchorPoint;
        CCSize contentSize;
        // The node's action manager and scheduler when the shared list of
        // them is full.
        CCActionManager* actionManager = nullptr;
        CCScheduler* scheduler = nullptr;
        // A subclass's own rarely used parts, deleted with these.
        std::unique_ptr<SubclassExtras> subclass;
    };
    Extras& extras() const;
    static const uint8_t kOwnServices = 0xFF;
    CCActionManager* actionManager() const;
    CCScheduler* scheduler() const;
    // Records the pair; retains and releases nothing.
    void placeServices(CCActionManager* manager, CCScheduler* scheduler);
    float anchorInPointsX() const { return m_obContentSize.width * m_obAnchorPoint.x; }
    float anchorInPointsY() const { return m_obContentSize.height * m_obAnchorPoint.y; }
    // Keeps the objects the geometry getters handed out current.
    void refreshGeometryViews() const
    {
        if (m_pExtras) {
            m_pExtras->position.x = m_obPosition.x;
            m_pExtras->position.y = m_obPosition.y;
            m_pExtras->anchorPoint.x = m_obAnchorPoint.x;
            m_pExtras->anchorPoint.y = m_obAnchorPoint.y;
            m_pExtras->contentSize.width = m_obContentSize.width;
            m_pExtras->contentSize.height = m_obContentSize.height;
            m_pExtras->anchorPointInPoints.x = anchorInPointsX();
            m_pExtras->anchorPointInPoints.y = anchorInPointsY();
        }
    }

    // Members run from pointers to four-byte values and end in bytes, so
    // that a node has no holes: a scene holds thousands of nodes. Geometry
    // values as objects carry a header each, so the node keeps its position,
    // anchor point and content size as plain values; the objects the
    // getters hand out are made on first use (in the extras), and what can
    // be worked out from the others (the anchor point in points) is not kept.
    struct PlainPoint {
        float x, y;
    };
    struct PlainSize {
        float width, height;
    };
    // The node's shader program, as a byte: nearly all nodes share a few
    // programs, so the programs in use sit in a list shared by all nodes
    // (which holds one reference to each while a node uses it), and a node
    // keeps its program's place there. Reads like the pointer it stands for.
    class ShaderProgramPlace {
    public:
        operator CCGLProgram*() const { return program(); }
        CCGLProgram* operator->() const { return program(); }

    private:
        friend class CCNode;
        static const uint8_t kNone = 0;
        // The list is full: the program is kept beside the list, under this
        // place's address.
        static const uint8_t kBeside = 0xFF;
        CCGLProgram* program() const;
        // Retains the new program and releases the old one.
        void assign(CCGLProgram* program);
        uint8_t m_place = kNone;
    };
    CCArray* m_pChildren = nullptr;
    mutable Extras* m_pExtras = nullptr;
    CCNode* m_pParent = nullptr;
    PlainPoint m_obPosition = {0.0f, 0.0f};
    PlainPoint m_obAnchorPoint = {0.0f, 0.0f};
    PlainSize m_obContentSize = {0.0f, 0.0f};
    int m_nZOrder = 0;
    float m_fRotation = 0.0f;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    int m_nTag = kCCNodeTagInvalid;
    int m_nOrderOfArrival = 0;
    int m_eGLServerState = 8;  // blending on
    ShaderProgramPlace m_pShaderProgram;
    // The script engine's kind, one of three small values; a byte so that
    // it shares the last word with the flags.
    uint8_t m_nScriptKind = 0;
    // Where the node's action manager and scheduler are: their pair's place
    // in a list that all nodes share (nearly all use the director's), or
    // kOwnServices when they are in the extras.
    uint8_t m_nServices = kOwnServices;
    // The flags share one byte (set by the constructor).
    bool m_bVisible : 1;
    bool m_bRunning : 1;
    bool m_bIgnoreAnchorPointForPosition : 1;
    bool m_bTransformDirty : 1;
    bool m_bInverseDirty : 1;
    bool m_bReorderChildDirty : 1;
};

}  // namespace engine
