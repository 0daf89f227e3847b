# Windows, the queue, dialogs, drawing and the system services, run on the headless backend.
puzzle_test(platform_window_test ${CMAKE_CURRENT_LIST_DIR}/region_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialog_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/controls_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/drawing_test.cpp ${CMAKE_CURRENT_LIST_DIR}/system_test.cpp)
target_link_libraries(platform_window_test PRIVATE platform_headless)
