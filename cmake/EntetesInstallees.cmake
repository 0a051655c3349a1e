# qel_entetes_installees(CIBLE [RACINE dossier] entête...): each header, named by its path from
# RACINE (the source root by default), installed under include/qel_vimbo10 at that path, as a
# copy of the build folder in which the includes of the project's headers are spelt
# <qel_vimbo10/frame/date.hpp>. CIBLE makes the copies with every build.
set(QEL_SCRIPT_ENTETES ${CMAKE_CURRENT_LIST_DIR}/entetes_prefixees.cmake)

function(qel_entetes_installees cible)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "RACINE" "")
  if(NOT arg_RACINE)
    set(arg_RACINE ${PROJECT_SOURCE_DIR})
  endif()
  set(copies)
  foreach(entete ${arg_UNPARSED_ARGUMENTS})
    set(copie ${PROJECT_BINARY_DIR}/entetes_installees/qel_vimbo10/${entete})
    add_custom_command(OUTPUT ${copie}
                       COMMAND ${CMAKE_COMMAND} -DENTREE=${arg_RACINE}/${entete} -DSORTIE=${copie} -P ${QEL_SCRIPT_ENTETES}
                       DEPENDS ${arg_RACINE}/${entete} ${QEL_SCRIPT_ENTETES} VERBATIM)
    list(APPEND copies ${copie})
    get_filename_component(dossier ${entete} DIRECTORY)
    install(FILES ${copie} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qel_vimbo10/${dossier})
  endforeach()
  add_custom_target(${cible} ALL DEPENDS ${copies})
endfunction()
