/*
 * Ties engine objects and Lua functions to integer ids inside a Lua state. The first push of an
 * object notes its pointer and type name under its id, and the removal call uses both to find the
 * boxed userdata and null it. Functions sit in a table of their own, from which they are fetched
 * or erased by handler id. toluafixOpen has to run on a state first: without the tables objects
 * are still pushed but not recorded, and functions are refused with id 0.
 */
#include "engine/script/tolua_fix.h"

#include <cstdio>
#include <cstdlib>

#include "engine/base/CCObject.h"

namespace engine {

const char* const kToluafixRefidPtrMapping = "toluafix_refid_ptr_mapping";
const char* const kToluafixRefidTypeMapping = "toluafix_refid_type_mapping";
const char* const kToluafixRefidFunctionMapping = "toluafix_refid_function_mapping";

namespace {

// Handler ids are never reused, across states too, so a stale id can never
// name a newer function.
int s_functionRefIdCount = 0;

// Pushes the glue table; false (and nil pushed) on a state that was never
// opened for the glue.
bool pushRegistryTable(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    return lua_istable(L, -1);
}

void newRegistryTable(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

// A second call on the same state swaps in empty tables, so ids recorded until then no longer
// resolve.
void toluafixOpen(lua_State* L)
{
    newRegistryTable(L, kToluafixRefidPtrMapping);
    newRegistryTable(L, kToluafixRefidTypeMapping);
    newRegistryTable(L, kToluafixRefidFunctionMapping);
}

int toluafixPushCCObject(lua_State* L, int refid, int* luaRefId, void* object, const char* typeName)
{
    if (!object || !luaRefId) {
        lua_pushnil(L);
        return -1;
    }
    // A nonzero id means an earlier push made the records, so they keep the type name of that push
    // even when this one uses another.
    if (*luaRefId == 0) {
        *luaRefId = refid;

        if (pushRegistryTable(L, kToluafixRefidPtrMapping)) {
            lua_pushinteger(L, refid);
            lua_pushlightuserdata(L, object);
            lua_rawset(L, -3);
        }
        // Pops the table or the nil pushed in its place, so the stack is level on both paths.
        lua_pop(L, 1);

        if (pushRegistryTable(L, kToluafixRefidTypeMapping)) {
            lua_pushinteger(L, refid);
            lua_pushstring(L, typeName);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    tolua_pushusertype(L, object, typeName);
    return 0;
}

int toluafixRemoveCCObjectByRefid(lua_State* L, int refid)
{
    if (refid == 0)
        return -1;
    // The exits below restore this height, whatever they have left on the stack.
    const int top = lua_gettop(L);

    if (!pushRegistryTable(L, kToluafixRefidPtrMapping)) {  // ptrs
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);  // ptrs ptr
    void* ptr = lua_touserdata(L, -1);
    if (!lua_islightuserdata(L, -1) || !ptr) {
        lua_settop(L, top);
        return -2;
    }
    // The pointer record goes first, so a second call with the same refid ends above with -2.
    lua_pop(L, 1);  // ptrs
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    const bool haveTypes = pushRegistryTable(L, kToluafixRefidTypeMapping);  // types
    if (haveTypes) {
        lua_pushinteger(L, refid);
        lua_rawget(L, -2);  // types type
    }
    if (!haveTypes || !lua_isstring(L, -1)) {
        // %p: the whole address, whatever the pointer width.
        std::printf("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    const char* typeName = lua_tostring(L, -1);
    // With the key and nil pushed the stack is types, type, refid, nil, which puts the table at
    // -4. typeName points into the Lua string, so that string must stay on the stack while the
    // name is in use.
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -4);  // the type string stays on the stack, still referenced

    // The class's own box table, or the shared one when the class has none.
    luaL_getmetatable(L, typeName);  // types type mt
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    // ... ubox
    lua_pushlightuserdata(L, ptr);
    // The box table maps an object's address to the userdata whose block holds that address.
    lua_rawget(L, -2);  // ubox ud
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    void** box = static_cast<void**>(lua_touserdata(L, -1));
    if (!box) {
        std::printf("[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", refid,
            ptr, typeName);
        lua_settop(L, top);
        return -1;
    }
    // Lua code still holding the userdata now sees a dead object.
    *box = nullptr;
    // tolua++ looks userdata up by address when it pushes. Dropping the entry keeps a later object
    // at the same address from being given this emptied userdata.
    lua_pop(L, 1);  // ubox
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, top);
    return 0;
}

int toluafixRefFunction(lua_State* L, int index, int def)
{
    (void)def;
    if (!lua_isfunction(L, index))
        return 0;
    // Pushing the table shifts relative indices, so they are made absolute first. With 3 values on
    // the stack, index -1 becomes 3 + -1 + 1 = 3. Pseudo-indices such as the registry's do not
    // depend on the height and stay as they are.
    const int absIndex = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    if (!pushRegistryTable(L, kToluafixRefidFunctionMapping)) {
        lua_pop(L, 1);
        return 0;
    }
    // Counting before use makes the first id 1, which leaves 0 free to mean "no function".
    const int refid = ++s_functionRefIdCount;
    lua_pushinteger(L, refid);
    lua_pushvalue(L, absIndex);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return refid;
}

void toluafixGetFunctionByRefid(lua_State* L, int refid)
{
    if (!pushRegistryTable(L, kToluafixRefidFunctionMapping)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    // Takes out the table under the result, leaving just the function, or nil for an unknown id.
    lua_remove(L, -2);
}

void toluafixRemoveFunctionByRefid(lua_State* L, int refid)
{
    if (pushRegistryTable(L, kToluafixRefidFunctionMapping)) {
        lua_pushinteger(L, refid);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

int toluafixIsFunction(lua_State* L, int index, const char* typeName, int def, tolua_Error* err)
{
    (void)typeName;
    (void)def;
    // The height test comes first because a negative index reaching below the stack is not valid
    // to query.
    if (lua_gettop(L) >= std::abs(index) && lua_isfunction(L, index))
        return 1;
    err->index = index;
    err->array = 0;
    err->type = "[not function]";
    return 0;
}

void toluafixPushUserTypeCCObject(lua_State* L, void* object, const char* typeName)
{
    toluafixPushObject(L, static_cast<CCObject*>(object), typeName);
}

void toluafixPushObject(lua_State* L, CCObject* object, const char* typeName)
{
    if (!object) {
        lua_pushnil(L);
        return;
    }
    // The id is worked on in a local copy, since the object offers it through a getter and setter.
    // The push changes the copy from 0 to m_uID the first time, and that change is then written
    // back.
    int luaID = object->getLuaID();
    toluafixPushCCObject(L, static_cast<int>(object->m_uID), &luaID, object, typeName);
    if (luaID != object->getLuaID())
        object->setLuaID(luaID);
}

}  // namespace engine
