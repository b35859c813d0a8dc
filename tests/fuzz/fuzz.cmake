# Builds the fuzz targets: configures the project in BUILD_DIR with clang (CLANG) and the
# sanitizers, and builds only the targets and what they link. With REPLAY on, then runs each target
# once over every input of the seed corpus, under ASan and UBSan: deterministic, a few seconds.
#   cmake -DCLANG=clang++-14 -DBUILD_DIR=build-fuzz [-DREPLAY=ON] -P tests/fuzz/fuzz.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(targets readingchain_fuzz split_fuzz)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()

if(NOT EXISTS ${BUILD_DIR}/CMakeCache.txt)
  run(${CMAKE_COMMAND} -S ${source_dir} -B ${BUILD_DIR} -G Ninja
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=${CLANG}
      "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
      "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g"
      "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
      -DHALVORIX_FUZZ=ON -DHALVORIX_BUILD_GUI=OFF -DBUILD_TESTING=ON)
endif()
run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${targets})

if(REPLAY)
  # Both seed folders serve both targets.
  file(GLOB inputs ${source_dir}/tests/fuzz/corpus/*/*)
  list(LENGTH inputs count)
  set(env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1)
  if(EXISTS /usr/lib/llvm-14/bin/llvm-symbolizer)
    list(APPEND env ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer)
  endif()
  foreach(target ${targets})
    message(STATUS "${target}: ${count} inputs")
    # Inputs given by name are run once each; a failed check, a sanitizer report, a hang (20 s)
    # or 2 GB of memory stop the run with a non-zero status.
    run(${CMAKE_COMMAND} -E env ${env}
        ${BUILD_DIR}/tests/fuzz/${target} -timeout=20 -rss_limit_mb=2048 ${inputs})
  endforeach()
endif()
