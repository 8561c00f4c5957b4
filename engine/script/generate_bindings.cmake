# Runs tolua++ on the engine's package files and adapts its output: a
# LUA_FUNCTION argument is a handler id returned by value, not a pointer to
# a boxed value.
# Variables: TOLUA, PKG_DIR, OUTPUT.
execute_process(
  COMMAND ${TOLUA} -L bindings_types.lua -n engine_bindings -o ${OUTPUT}.tmp engine_bindings.pkg
  WORKING_DIRECTORY ${PKG_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "tolua++ failed on ${PKG_DIR}/engine_bindings.pkg")
endif()
file(READ ${OUTPUT}.tmp text)
string(REPLACE "*((LUA_FUNCTION*)  toluafixRefFunction(" "((LUA_FUNCTION)  toluafixRefFunction(" text "${text}")
# The generation time stamp would rebuild the file's object on every run.
string(REGEX REPLACE "Generated automatically by ([^\n]*) on [^\n]*" "Generated automatically by \\1." text "${text}")
file(WRITE ${OUTPUT} "${text}")
file(REMOVE ${OUTPUT}.tmp)
