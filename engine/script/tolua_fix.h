#ifndef ENGINE_BASE_LUA_TOLUA_FIX_H
#define ENGINE_BASE_LUA_TOLUA_FIX_H

// Glue between engine objects, Lua functions and the tolua++ runtime.
//
// Engine objects reach Lua as typed userdata. The first push of an object
// records its reference id (its object id) in two registry tables, so that
// the object's destruction can null the userdata that Lua may still hold.
// Lua functions handed to the engine are kept in a third registry table under
// integer handler ids (first 1, never reused).

#include "tolua++.h"

// Type of binding parameters that take a Lua function; the value is its
// handler id.
typedef int LUA_FUNCTION;

namespace engine {

class CCObject;

// Registry keys of the three glue tables.
extern const char* const kToluafixRefidPtrMapping;
extern const char* const kToluafixRefidTypeMapping;
extern const char* const kToluafixRefidFunctionMapping;

// Creates the three registry tables, empty.
void toluafixOpen(lua_State* L);

// Pushes an engine object under `typeName` (nil and -1 when `object` or
// `luaRefId` is null). On the first push *luaRefId becomes `refid` and the
// object is recorded.
int toluafixPushCCObject(lua_State* L, int refid, int* luaRefId, void* object, const char* typeName);

// Forgets a recorded object and nulls its userdata. 0 when done; -1 for
// refid 0 or a broken record; -2 when the refid is not recorded; -3 when Lua
// holds no userdata for it.
int toluafixRemoveCCObjectByRefid(lua_State* L, int refid);

// Stores the function at `index` under a new handler id and returns the id;
// 0 when the value is not a function.
int toluafixRefFunction(lua_State* L, int index, int def);
// Pushes the function stored under `refid`, nil when none is.
void toluafixGetFunctionByRefid(lua_State* L, int refid);
void toluafixRemoveFunctionByRefid(lua_State* L, int refid);

// Argument check of the bindings for LUA_FUNCTION parameters.
int toluafixIsFunction(lua_State* L, int index, const char* typeName, int def, tolua_Error* err);

// Push function the generated bindings use for engine objects (any class
// whose first base chain leads to CCObject).
void toluafixPushUserTypeCCObject(lua_State* L, void* object, const char* typeName);

// Pushes an engine object by its own id and reference id.
void toluafixPushObject(lua_State* L, CCObject* object, const char* typeName);

}  // namespace engine

#endif
