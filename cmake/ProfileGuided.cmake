# Profile-guided build of both engines (the "pgo" presets).
#
# TARNWICK_PGO on: before the engines' own targets compile, the build
# configures these sources once more in a nested tree (pgo-instrumented/) with
# TARNWICK_PGO_GENERATE, builds search_bench and classic_search_bench there
# with counters, and runs each over its fixed-depth positions
# (pgo_training.cmake). The counts land in pgo-profile/, named by each
# object's path below its build tree, so the outer tree finds the counts of
# its own objects there. Every engine source depends on the training's stamp:
# a new training recompiles them all.
#
# TARNWICK_PGO_GENERATE (a directory): this tree is the instrumented one.

option(TARNWICK_PGO "Compile the engines with the counts of a training run of their search benchmarks" OFF)
set(TARNWICK_PGO_GENERATE "" CACHE PATH "Instrumented build: the directory the counters are written to")

if(TARNWICK_PGO AND TARNWICK_PGO_GENERATE)
  message(FATAL_ERROR "TARNWICK_PGO and TARNWICK_PGO_GENERATE exclude each other")
endif()
if((TARNWICK_PGO OR TARNWICK_PGO_GENERATE) AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "The profile-guided build is written for GCC")
endif()

if(TARNWICK_PGO_GENERATE)
  # Atomic counter updates: the training also runs helper threads.
  add_compile_options(-fprofile-generate -fprofile-update=prefer-atomic
                      -fprofile-dir=${TARNWICK_PGO_GENERATE} -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  add_link_options(-fprofile-generate)
endif()

# tarnwick_pgo_use(<target>...): the targets compile with the training's
# counts, after the training. Code the training never ran is optimised as
# usual rather than for size (-fprofile-partial-training).
function(tarnwick_pgo_use)
  if(NOT TARNWICK_PGO)
    return()
  endif()
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE
      -fprofile-use -fprofile-partial-training -fprofile-correction -Wno-missing-profile
      -fprofile-dir=${TARNWICK_PGO_PROFILE_DIR} -fprofile-prefix-path=${CMAKE_BINARY_DIR})
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceDir ${target} SOURCE_DIR)
    set(paths "")
    foreach(src ${sources})
      if(IS_ABSOLUTE ${src})
        list(APPEND paths ${src})
      else()
        list(APPEND paths ${sourceDir}/${src})
      endif()
    endforeach()
    set_property(SOURCE ${paths} DIRECTORY ${sourceDir} APPEND PROPERTY OBJECT_DEPENDS ${TARNWICK_PGO_STAMP})
    add_dependencies(${target} pgo_training)
  endforeach()
endfunction()

if(NOT TARNWICK_PGO)
  return()
endif()

include(ExternalProject)
set(TARNWICK_PGO_PROFILE_DIR ${CMAKE_BINARY_DIR}/pgo-profile)
set(TARNWICK_PGO_STAMP ${TARNWICK_PGO_PROFILE_DIR}/trained.stamp)
set(instrumentedDir ${CMAKE_BINARY_DIR}/pgo-instrumented)
set(instrumentedBench ${instrumentedDir}/search_bench${CMAKE_EXECUTABLE_SUFFIX})
set(instrumentedClassicBench ${instrumentedDir}/classic_search_bench${CMAKE_EXECUTABLE_SUFFIX})

ExternalProject_Add(pgo_instrumented
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${instrumentedDir}
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=${CMAKE_INTERPROCEDURAL_OPTIMIZATION}
    -DTARNWICK_PGO_GENERATE=${TARNWICK_PGO_PROFILE_DIR}
  # The classic engine reads the bitbase kpk.bin beside its program at start-up.
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target search_bench classic_search_bench classic_kpk
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${instrumentedBench} ${instrumentedClassicBench}
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)

add_custom_command(
  OUTPUT ${TARNWICK_PGO_STAMP}
  COMMAND ${CMAKE_COMMAND} -DBENCH=${instrumentedBench} -DCLASSIC_BENCH=${instrumentedClassicBench}
          -DPROFILE_DIR=${TARNWICK_PGO_PROFILE_DIR} -DSTAMP=${TARNWICK_PGO_STAMP}
          -P ${CMAKE_CURRENT_LIST_DIR}/pgo_training.cmake
  DEPENDS ${instrumentedBench} ${instrumentedClassicBench} ${CMAKE_CURRENT_LIST_DIR}/pgo_training.cmake
          pgo_instrumented
  WORKING_DIRECTORY ${instrumentedDir}
  COMMENT "Training the instrumented search_bench and classic_search_bench"
  USES_TERMINAL)
add_custom_target(pgo_training DEPENDS ${TARNWICK_PGO_STAMP})
