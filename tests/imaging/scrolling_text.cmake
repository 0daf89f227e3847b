# The scrolling text box: measuring, centring, the crawl and its pauses.
imaging_test(scrolling_text_test ${CMAKE_CURRENT_LIST_DIR}/scrolling_text_test.cpp)
