# The program starts without Qt Charts, and the trend window's library, loaded into it, finds
# every symbol it needs: in the program (its classes, its link binding) or in the shared
# libraries. The program's dynamic loader, in ldd's mode, resolves every relocation of the
# preloaded library and runs nothing.
#   cmake -DPROGRAM=<rt417> -DLIBRARY=<rt417-trend-window.so> -P CheckTrendWindowLibrary.cmake
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE needed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "ldd ${PROGRAM} failed")
endif()
if(needed MATCHES "libQt6Charts|libQt6OpenGL")
    message(FATAL_ERROR "${PROGRAM} loads Qt Charts or Qt OpenGL at start:\n${needed}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_TRACE_LOADED_OBJECTS=1 LD_WARN=yes
                        LD_BIND_NOW=1 LD_PRELOAD=${LIBRARY} ${PROGRAM}
                OUTPUT_VARIABLE resolved ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR "${resolved}${errors}" MATCHES "undefined symbol")
    message(FATAL_ERROR "${LIBRARY} does not resolve in ${PROGRAM}:\n${resolved}${errors}")
endif()
if(NOT resolved MATCHES "libQt6Charts")
    message(FATAL_ERROR "${LIBRARY} was not loaded:\n${resolved}")
endif()
