# Fails when a file includes what its layer may not: Qt outside the window (src/ui/gui and its
# entry point src/main.cpp, which holds the application object), or an outer room.
# The rooms follow the dump's way through the program, each including only those before it:
# errors <- platform <- core/input <- core/sql <- core/split <- core/output <- core/run <- core/import <- cli,
# ui. Only core/import talks to the network: libcurl is included nowhere else. The operating
# system's calls go through src/platform.
# Run with -DSOURCE_DIR=<the src directory>.
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(rooms errors platform core/input core/sql core/split core/output core/run core/import)
set(outside "ui/|cli/")
set(failures "")
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  # The rooms and layers this file may not include.
  set(forbidden "")
  set(later "")
  set(found FALSE)
  foreach(room IN LISTS rooms)
    if(found)
      string(APPEND later "${room}/|")
    elseif(source MATCHES "^${room}/")
      set(found TRUE)
    endif()
  endforeach()
  if(found)
    set(forbidden "${later}${outside}")
  elseif(source MATCHES "^ui/")
    set(forbidden "cli/")
  elseif(source MATCHES "^cli/")
    set(forbidden "ui/")
  endif()
  foreach(line IN LISTS includes)
    if(NOT source MATCHES "^(ui/gui/|main\\.cpp$)" AND line MATCHES "[<\"](Qt[A-Za-z]*/)?Q[A-Za-z]+(\\.h)?[>\"]")
      list(APPEND failures "${source}: Qt outside the window (src/ui/gui, src/main.cpp): ${line}")
    endif()
    # The operating system's own headers only behind the platform room (sys/types.h, for a size
    # type, aside); the import, which starts programs and is not yet built for Windows, too.
    if(NOT source MATCHES "^(platform/|core/import/|cli/importmain\\.cpp$|ui/)" AND line MATCHES
       "<(unistd|fcntl|poll|dirent|sched|windows|io)\\.h>|<sys/(ioctl|stat|statvfs|file|uio|eventfd|wait|socket)\\.h>")
      list(APPEND failures "${source}: the system outside src/platform: ${line}")
    endif()
    if(NOT source MATCHES "^core/import/" AND line MATCHES "[<\"]curl/")
      list(APPEND failures "${source}: the network outside core/import: ${line}")
    endif()
    if(forbidden AND line MATCHES "[<\"](${forbidden})")
      list(APPEND failures "${source}: includes an outer layer: ${line}")
    endif()
  endforeach()
endforeach()
list(LENGTH sources count)
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${count} files keep to their layers")
