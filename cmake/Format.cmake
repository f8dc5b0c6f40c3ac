# Keeps the C++ sources in the house style (.clang-format) with clang-format-14, pinned by its Debian package
# name so that every machine formats alike. Needs no configured build folder:
#
#   cmake -P cmake/Format.cmake              rewrites every source that differs (the "format" target)
#   cmake -DCHECK=ON -P cmake/Format.cmake   names each source that differs and fails (the "check-format" target,
#                                            scripts/test)
get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
find_program(clang_format NAMES clang-format-14 NO_CACHE)
if(NOT clang_format)
    message(FATAL_ERROR "clang-format-14 is missing: scripts/install-deps --test installs it")
endif()

set(patterns)
foreach(folder src tests bench tools)
    list(APPEND patterns ${root}/${folder}/*.cpp ${root}/${folder}/*.h)
endforeach()
file(GLOB_RECURSE sources ${patterns})
list(SORT sources)

if(CHECK)
    # One complaint per file is enough to find it.
    execute_process(COMMAND ${clang_format} --dry-run --Werror --ferror-limit=1 ${sources}
                    WORKING_DIRECTORY ${root} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Some sources differ from .clang-format: `cmake -P cmake/Format.cmake` "
                            "(or the build target format) rewrites them.")
    endif()
else()
    execute_process(COMMAND ${clang_format} -i ${sources} WORKING_DIRECTORY ${root} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "clang-format failed")
    endif()
endif()
