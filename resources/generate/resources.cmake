# Generates the shell's sounds and pictures at build time and embeds them through a qrc
# configured into the build folder (included from the top-level CMakeLists.txt).
add_executable(reriradi_resgen
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/waves.cpp ${CMAKE_CURRENT_LIST_DIR}/pictures.cpp)
set_target_properties(reriradi_resgen PROPERTIES AUTOMOC OFF AUTORCC OFF)
target_link_libraries(reriradi_resgen PRIVATE Qt6::Gui)

set(RESGEN_DIR ${CMAKE_BINARY_DIR}/generated/shell)
set(RESGEN_FILES)
foreach(n ocean0 ocean1 auto name ok cont load exit mouse config tagain join manual put)
  list(APPEND RESGEN_FILES ${RESGEN_DIR}/${n}.wav)
endforeach()
foreach(n video opent savet undot backt sharpt propt logot helpt)
  list(APPEND RESGEN_FILES ${RESGEN_DIR}/${n}.png)
endforeach()
foreach(n h_point h_point2 edit edit1 edit2 edit3 clear)
  list(APPEND RESGEN_FILES ${RESGEN_DIR}/cursors/${n}.png)
endforeach()
list(APPEND RESGEN_FILES ${RESGEN_DIR}/title.jpg)

add_custom_command(OUTPUT ${RESGEN_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RESGEN_DIR}/cursors
  COMMAND reriradi_resgen ${RESGEN_DIR}
  DEPENDS reriradi_resgen
  COMMENT "Generating sounds and pictures")

set(GEN ${RESGEN_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/../shell.qrc.in ${CMAKE_BINARY_DIR}/generated/shell.qrc @ONLY)
qt6_add_resources(RESGEN_RCC ${CMAKE_BINARY_DIR}/generated/shell.qrc)
set_source_files_properties(${RESGEN_RCC} PROPERTIES SKIP_AUTOGEN ON)
target_sources(reriradi_desktop PRIVATE ${RESGEN_RCC} ${RESGEN_FILES})
