# The system's subsystems call one another both ways (the shell calls the router, the router
# calls back into the shell), so a program links them as one group with a backend.
#
#   puzzle_link_program(target backend)   backend: platform_sdl or platform_headless
set(PUZZLE_SYSTEM_LIBRARIES puzzle_app puzzle_ui puzzle_game puzzle_compositor puzzle_sound
    puzzle_imaging)

function(puzzle_link_program target backend)
    string(REPLACE ";" "," members "${PUZZLE_SYSTEM_LIBRARIES};${backend}")
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${members}>")
    # The group hides the members' own dependencies: name them again.
    target_link_libraries(${target} PRIVATE ${backend})
endfunction()
