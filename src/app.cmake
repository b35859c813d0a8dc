# The window application `halvorix`: a plain executable on Linux, an application bundle on macOS,
# a GUI (not console) program on Windows. Its icons are drawn by ui/gui/images/draw-logo.py.
if(NOT HALVORIX_BUILD_GUI)
  return()
endif()

find_package(Qt6 REQUIRED COMPONENTS Widgets)
find_package(CLI11 CONFIG REQUIRED)
set(halvorix_images ${CMAKE_CURRENT_SOURCE_DIR}/ui/gui/images)

add_executable(halvorix main.cpp)
target_link_libraries(halvorix PRIVATE halvorix::gui halvorix::config CLI11::CLI11 halvorix::warnings)
set_target_properties(halvorix PROPERTIES
  WIN32_EXECUTABLE TRUE
  MACOSX_BUNDLE TRUE
  MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_SOURCE_DIR}/ui/gui/Info.plist.in
  MACOSX_BUNDLE_BUNDLE_NAME "Halvorix"
  MACOSX_BUNDLE_GUI_IDENTIFIER "${HALVORIX_APPLICATION_ID}"
  MACOSX_BUNDLE_SHORT_VERSION_STRING "${PROJECT_VERSION}"
  MACOSX_BUNDLE_BUNDLE_VERSION "1"
  MACOSX_BUNDLE_ICON_FILE "halvorix.icns"
  MACOSX_BUNDLE_COPYRIGHT "Halvorix developers")

install(TARGETS halvorix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} BUNDLE DESTINATION .)

if(APPLE)
  # Halvorix.app/Contents/Resources/halvorix.icns
  set_source_files_properties(${halvorix_images}/halvorix.icns PROPERTIES
    MACOSX_PACKAGE_LOCATION "Resources")
  target_sources(halvorix PRIVATE ${halvorix_images}/halvorix.icns)
endif()

if(WIN32)
  # The icon of halvorix.exe.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/halvorix.rc
    "IDI_ICON1 ICON \"${halvorix_images}/halvorix.ico\"\n")
  target_sources(halvorix PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/halvorix.rc)
endif()
