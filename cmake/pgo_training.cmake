# The training run of the profile-guided build: the instrumented search_bench
# searches its fixed-depth positions on one thread (the signature run) and
# then on two, from fresh counters.
#
#   cmake -DBENCH=<search_bench> -DPROFILE_DIR=<dir> -DSTAMP=<file> -P pgo_training.cmake

file(GLOB_RECURSE oldCounts ${PROFILE_DIR}/*.gcda)
if(oldCounts)
  file(REMOVE ${oldCounts})
endif()

foreach(run "signature" "2;9")
  execute_process(COMMAND ${BENCH} ${run} RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Training run '${BENCH} ${run}' failed: ${result}")
  endif()
endforeach()

file(GLOB_RECURSE counts ${PROFILE_DIR}/*.gcda)
if(NOT counts)
  message(FATAL_ERROR "The training run left no counts in ${PROFILE_DIR}")
endif()
file(TOUCH ${STAMP})
