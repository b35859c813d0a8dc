# The window application `halvorix`: a plain executable on Linux, a bundle on macOS, a GUI
# (not console) program on Windows.
if(NOT HALVORIX_BUILD_GUI)
  return()
endif()

find_package(Qt6 REQUIRED COMPONENTS Widgets)
set(halvorix_images ${CMAKE_CURRENT_SOURCE_DIR}/ui/gui/images)
add_executable(halvorix main.cpp)
target_link_libraries(halvorix PRIVATE halvorix::gui halvorix::config halvorix::warnings)

# macOS: Halvorix.app with its Info.plist and the icon drawn by ui/gui/images/draw-logo.py.
set(MACOSX_BUNDLE_BUNDLE_NAME "Halvorix")
set(MACOSX_BUNDLE_GUI_IDENTIFIER "app.halvorix.Halvorix")
set(MACOSX_BUNDLE_BUNDLE_VERSION "1")
set(MACOSX_BUNDLE_SHORT_VERSION_STRING "${PROJECT_VERSION}")
set(MACOSX_BUNDLE_ICON_FILE "halvorix.icns")
set(MACOSX_BUNDLE_COPYRIGHT "Halvorix developers")
set_source_files_properties(${halvorix_images}/halvorix.icns PROPERTIES
  MACOSX_PACKAGE_LOCATION "Resources")
if(APPLE)
  target_sources(halvorix PRIVATE ${halvorix_images}/halvorix.icns)
endif()
# Windows: the executable's icon.
if(WIN32)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/halvorix.rc
    "IDI_ICON1 ICON \"${halvorix_images}/halvorix.ico\"\n")
  target_sources(halvorix PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/halvorix.rc)
endif()
set_target_properties(halvorix PROPERTIES
  OUTPUT_NAME "halvorix"
  MACOSX_BUNDLE TRUE
  MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_SOURCE_DIR}/ui/gui/Info.plist.in
  WIN32_EXECUTABLE TRUE)
