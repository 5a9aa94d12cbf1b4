# Run by cpack between staging and packing: the staged tree holds exactly the expected files.
file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
     "${CPACK_TEMPORARY_DIRECTORY}/*")
set(expected)
string(REGEX REPLACE "^/" "" prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
# Files given with an absolute path (/etc/...) are staged there, the others under the prefix.
foreach(file ${CPACK_RT417_EXPECTED_FILES})
    if(file MATCHES "^/")
        string(REGEX REPLACE "^/" "" file "${file}")
        list(APPEND expected "${file}")
    else()
        list(APPEND expected "${prefix}/${file}")
    endif()
endforeach()

set(missing ${expected})
if(staged)
    list(REMOVE_ITEM missing ${staged})
endif()
set(unexpected ${staged})
list(REMOVE_ITEM unexpected ${expected})
if(missing OR unexpected)
    list(JOIN missing "\n  " missing)
    list(JOIN unexpected "\n  " unexpected)
    message(FATAL_ERROR "The package would be incomplete or hold strays.\n"
                        "Missing:\n  ${missing}\nUnexpected:\n  ${unexpected}")
endif()
list(LENGTH expected count)
message(STATUS "Staged tree holds the ${count} expected files and nothing else")
