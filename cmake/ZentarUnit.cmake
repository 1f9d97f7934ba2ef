# A unit is one folder under src/ that holds one concern. Each unit is its own
# library target, named zentar_<folder with / as _>, that names the units it
# uses; the include check (scripts/check-includes) refuses an include of any
# unit not named here, so the layering cannot drift silently.
#
#   zentar_unit(<folder relative to src/>
#     [SOURCES <files relative to the folder>...]   # none: a header-only unit
#     [DEPS <unit folders>...]                      # units whose headers it includes
#     [LIBS <external targets>...]                  # exported with the unit
#     [PRIVATE_LIBS <external targets>...])
#
# Every unit is recorded in the configure-time unit map
# ${PROJECT_BINARY_DIR}/units.txt, one line "folder: dep dep ...", which the
# include check reads.

function(zentar_unit_target out folder)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} "zentar_${name}" PARENT_SCOPE)
endfunction()

function(zentar_unit folder)
  cmake_parse_arguments(U "" "" "SOURCES;DEPS;LIBS;PRIVATE_LIBS" ${ARGN})
  zentar_unit_target(target "${folder}")
  set(dep_targets)
  foreach(dep IN LISTS U_DEPS)
    zentar_unit_target(dep_target "${dep}")
    list(APPEND dep_targets ${dep_target})
  endforeach()
  if(U_SOURCES)
    list(TRANSFORM U_SOURCES PREPEND "${PROJECT_SOURCE_DIR}/src/${folder}/")
    add_library(${target} STATIC ${U_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${dep_targets} ${U_LIBS} PRIVATE ${U_PRIVATE_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${dep_targets} ${U_LIBS})
  endif()
  list(JOIN U_DEPS " " deps_text)
  set_property(GLOBAL APPEND PROPERTY ZENTAR_UNIT_LINES "${folder}: ${deps_text}")
endfunction()

# Writes the unit map once every unit is declared.
function(zentar_write_unit_map)
  set(text "")
  get_property(raw GLOBAL PROPERTY ZENTAR_UNIT_LINES)
  foreach(line IN LISTS raw)
    string(APPEND text "${line}\n")
  endforeach()
  file(WRITE "${PROJECT_BINARY_DIR}/units.txt" "${text}")
endfunction()
