# The training run of the profile-guided build: the instrumented search_bench
# and classic_search_bench each search their fixed-depth positions on one
# thread (the signature run) and then on two, from fresh counters.
#
#   cmake -DBENCH=<search_bench> -DCLASSIC_BENCH=<classic_search_bench>
#         -DPROFILE_DIR=<dir> -DSTAMP=<file> -P pgo_training.cmake

file(GLOB_RECURSE oldCounts ${PROFILE_DIR}/*.gcda)
if(oldCounts)
  file(REMOVE ${oldCounts})
endif()

function(train)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "Training run '${command}' failed: ${result}")
  endif()
endfunction()

# search_bench takes [threads] [depth], classic_search_bench [depth [threads]].
train(${BENCH} signature)
train(${BENCH} 2 9)
train(${CLASSIC_BENCH} signature)
train(${CLASSIC_BENCH} 8 2)

file(GLOB_RECURSE counts ${PROFILE_DIR}/*.gcda)
if(NOT counts)
  message(FATAL_ERROR "The training run left no counts in ${PROFILE_DIR}")
endif()
file(TOUCH ${STAMP})
