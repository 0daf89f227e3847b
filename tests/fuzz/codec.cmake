# Fuzz targets of the image-codec library: one per decoder and one for the EXIF reader, over
# a copy of the codec's core instrumented for coverage and the sanitizers.
codec_core_library(codec_core_fuzz)
target_compile_options(codec_core_fuzz PRIVATE -fsanitize=fuzzer-no-link,address,undefined)

foreach(format Jpeg Png Bmp Gif Webp)
    string(TOLOWER ${format} name)
    puzzle_fuzz_target(codec_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/codec_decoder_fuzz.cpp
                       LIBRARIES codec_core_fuzz)
    target_compile_definitions(fuzz_codec_${name} PRIVATE CODEC_FUZZ_DECODER=decode${format})
endforeach()

puzzle_fuzz_target(codec_exif SOURCES ${CMAKE_CURRENT_LIST_DIR}/codec_exif_fuzz.cpp
                   LIBRARIES codec_core_fuzz)
