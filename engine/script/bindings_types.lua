-- Generation hooks: engine objects are pushed through the glue so their
-- destruction can reach the userdata, and LUA_FUNCTION parameters are checked
-- and stored as handler ids.
_base_push_functions['CCObject'] = 'toluafixPushUserTypeCCObject'
_is_functions['LUA_FUNCTION'] = 'toluafixIsFunction'
_to_functions['LUA_FUNCTION'] = 'toluafixRefFunction'
