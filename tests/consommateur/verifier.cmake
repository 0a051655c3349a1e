# The test consommateur_installe, run as `cmake -P`: installs the build folder BUILD into a fresh
# prefix under TRAVAIL, checks what the install holds, builds tests/consommateur against it
# with find_package (generator GENERATEUR, compiler COMPILATEUR) and runs its two programs, the
# README's example and a season of the station file STATION, which must exit 0. LIBDIR and
# INCLUDEDIR are the install folders, relative to the prefix.
cmake_minimum_required(VERSION 3.25)

function(echec)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${message}")
endfunction()

function(lancer)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE sortie ERROR_VARIABLE sortie)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " commande)
    echec("${commande} failed (${rc}):\n${sortie}")
  endif()
  set(sortie "${sortie}" PARENT_SCOPE)
endfunction()

# The program is the README's example, word for word.
file(READ ${SOURCE}/README.md readme)
string(FIND "${readme}" "## From C++" debut)
if(debut EQUAL -1)
  echec("README.md has no \"From C++\" section")
endif()
string(SUBSTRING "${readme}" ${debut} -1 readme)
string(REGEX MATCH "```cpp\n(.*)" bloc "${readme}")
string(FIND "${CMAKE_MATCH_1}" "```" fin)
string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${fin} exemple)
file(READ ${SOURCE}/tests/consommateur/main.cpp programme)
if(NOT exemple STREQUAL programme)
  echec("tests/consommateur/main.cpp differs from the C++ example of README.md")
endif()

file(REMOVE_RECURSE ${TRAVAIL})
set(prefixe ${TRAVAIL}/prefixe)
lancer(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefixe}")

# The umbrella header and the database are installed; the implementation headers are not.
foreach(f ${INCLUDEDIR}/qel_vimbo10/qel_vimbo10.hpp ${INCLUDEDIR}/qel_vimbo10/frame/registre.hpp
          ${INCLUDEDIR}/qel_vimbo10/saison/calcul.hpp
          "${LIBDIR}/ModèlesPhéno.mdb" ${LIBDIR}/cmake/QEL_Vimbo10/QEL_Vimbo10Config.cmake)
  if(NOT EXISTS ${prefixe}/${f})
    echec("the install lacks ${f}")
  endif()
endforeach()
foreach(d siblings cli fuzz tests python)
  if(EXISTS ${prefixe}/${INCLUDEDIR}/qel_vimbo10/${d})
    echec("the install holds the internal headers of ${d}/")
  endif()
endforeach()

# A program has include/ on its path and nothing under it: the installed headers name each other
# <qel_vimbo10/…>, never by a path a program's own headers could answer to.
file(GLOB_RECURSE entetes "${prefixe}/${INCLUDEDIR}/qel_vimbo10/*")
foreach(e ${entetes})
  file(STRINGS "${e}" guillemets REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  if(guillemets)
    echec("${e} includes by a path from its own folder or the program's: ${guillemets}")
  endif()
endforeach()
file(GLOB cibles "${prefixe}/${LIBDIR}/cmake/QEL_Vimbo10/QEL_Vimbo10Targets.cmake")
file(STRINGS "${cibles}" dossiers REGEX "INTERFACE_INCLUDE_DIRECTORIES")
foreach(d ${dossiers})
  if(NOT d MATCHES "\"\\\$\{_IMPORT_PREFIX\}/${INCLUDEDIR}\"$")
    echec("the exported targets give programs more than ${INCLUDEDIR}/: ${d}")
  endif()
endforeach()
if(NOT dossiers)
  echec("the exported targets give programs no include folder")
endif()

lancer(${CMAKE_COMMAND} -S "${SOURCE}/tests/consommateur" -B "${TRAVAIL}/build" -G "${GENERATEUR}"
       "-DCMAKE_CXX_COMPILER=${COMPILATEUR}" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=${prefixe}")
lancer(${CMAKE_COMMAND} --build "${TRAVAIL}/build")
lancer("${TRAVAIL}/build/exemple")
lancer("${TRAVAIL}/build/exemple_saison" "${STATION}")
message(STATUS "the README's example and a season through QEL_Vimbo10::saison build against the install in "
               "${prefixe} and exit 0:\n${sortie}")
