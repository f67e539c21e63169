# The stream statistics of codec_stats_bench, kept out of the codec library
# (and so out of the reader library, which bundles the codec's objects). Both
# the benchmark and its test link it; bench/ is only added with QX_BENCH, so
# the tests include this file too.
if(NOT TARGET qxcodecstats)
  add_library(qxcodecstats STATIC ${CMAKE_CURRENT_LIST_DIR}/codec_stream_stats.cpp)
  target_link_libraries(qxcodecstats PUBLIC $<BUILD_INTERFACE:qx_sourceroot>)
  target_link_libraries(qxcodecstats PUBLIC qxcodec)
endif()
