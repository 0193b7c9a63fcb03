# Generates every resource of the desktop program at build time (sounds, icon, toolbar
# bitmaps, cursors, splash picture, the tools panel's and the positioning dialog's button
# bitmaps) and embeds them through a qrc configured into the build folder (included from the
# top-level CMakeLists.txt). Nothing generated is kept in the source tree.
add_executable(reriradi_resgen
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/waves.cpp ${CMAKE_CURRENT_LIST_DIR}/pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel_bitmaps.cpp ${CMAKE_CURRENT_LIST_DIR}/positioning_bitmaps.cpp)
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
foreach(n brit dleft down dright fish_360 fish_cmp fish_rect fishk1 fishk2 fishk3 left pen_1 pen_2 pen_3 pen_a pen_c pen_e right size stop tool1 tr_a tr_c tr_d tr_l tr_r tr_u uleft up uright)
  list(APPEND RESGEN_FILES ${RESGEN_DIR}/panel/${n}.bmp)
endforeach()
foreach(n LEFT RIGHT UP DOWN STOP CENTER DLEFT DRIGHT BRIT)
  list(APPEND RESGEN_FILES ${RESGEN_DIR}/positioning/${n}.bmp)
endforeach()

add_custom_command(OUTPUT ${RESGEN_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RESGEN_DIR}/cursors
  COMMAND reriradi_resgen ${RESGEN_DIR}
  DEPENDS reriradi_resgen
  COMMENT "Generating sounds and pictures")

# One qrc per resource group; each keeps its own Q_INIT_RESOURCE name (shell, panel, positioning).
set(GEN ${RESGEN_DIR})
set(RESGEN_QRC)
foreach(qrc shell panel positioning)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/../${qrc}.qrc.in ${CMAKE_BINARY_DIR}/generated/${qrc}.qrc @ONLY)
  list(APPEND RESGEN_QRC ${CMAKE_BINARY_DIR}/generated/${qrc}.qrc)
endforeach()
qt6_add_resources(RESGEN_RCC ${RESGEN_QRC})
set_source_files_properties(${RESGEN_RCC} PROPERTIES SKIP_AUTOGEN ON)
target_sources(reriradi_desktop PRIVATE ${RESGEN_RCC} ${RESGEN_FILES})
