# Embeds resource files into a static library at build time.
#
#   embed_resources(TARGET name ENTRIES id type file [id type file ...])
#
# makes a library that defines the resource table the platform layer looks resources up in
# (platform/core/resource_table.h). The files are read at build time, so changing one
# rebuilds only the generated source.
set(PUZZLE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_script.cmake)

function(embed_resources)
    cmake_parse_arguments(ARG "" "TARGET" "ENTRIES" ${ARGN})
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_table.cpp)
    set(manifest "")
    set(files "")
    list(LENGTH ARG_ENTRIES count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 3)
        math(EXPR t "${i} + 1")
        math(EXPR f "${i} + 2")
        list(GET ARG_ENTRIES ${i} id)
        list(GET ARG_ENTRIES ${t} type)
        list(GET ARG_ENTRIES ${f} file)
        get_filename_component(file ${file} ABSOLUTE)
        string(APPEND manifest "${id}|${type}|${file};")
        list(APPEND files ${file})
    endforeach()
    add_custom_command(
        OUTPUT ${generated}
        COMMAND ${CMAKE_COMMAND} "-DMANIFEST=${manifest}" -DOUTPUT=${generated}
                -P ${PUZZLE_EMBED_SCRIPT}
        DEPENDS ${files} ${PUZZLE_EMBED_SCRIPT}
        COMMENT "Embedding resources for ${ARG_TARGET}"
        VERBATIM)
    add_library(${ARG_TARGET} STATIC ${generated})
endfunction()
