# `vimbo` links the model library's code rather than loading the library: started by name from
# the PATH in another folder, it must still find the phenology database, in the build folder for
# the build tree's vimbo and in the libraries' folder of an installed copy. The BBCH class opens it.
#   cmake -DBUILD=… -DTRAVAIL=… -DDONNEES=… -P verifier_vimbo_lie.cmake
file(REMOVE_RECURSE ${TRAVAIL})
file(MAKE_DIRECTORY ${TRAVAIL}/ailleurs)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${TRAVAIL}/installe
                RESULT_VARIABLE code OUTPUT_QUIET)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${code})")
endif()
foreach(dossier ${BUILD} ${TRAVAIL}/installe/bin)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "PATH=${dossier}:$ENV{PATH}" vimbo run clsPhénoMcIntoshBBCH
            VimboPhénoMcIntoshBBCH --input ${DONNEES}/NY_Ithaca_13_E-2022-hourly.csv --arg stadeBBCH=intBBCH_00
            --arg délaiTransplant=0 --arg latitude=42.44 --arg longitude=-76.25 --arg fuseauHoraire=-5 --json
    WORKING_DIRECTORY ${TRAVAIL}/ailleurs
    RESULT_VARIABLE code OUTPUT_VARIABLE sortie ERROR_VARIABLE erreurs)
  if(NOT code EQUAL 0 OR NOT erreurs STREQUAL "statut 0\n" OR NOT sortie MATCHES "\"outputReprod\":{\"borneInf\":0,")
    message(FATAL_ERROR "vimbo from ${dossier}: exit ${code}, ${erreurs}")
  endif()
endforeach()
file(REMOVE_RECURSE ${TRAVAIL})
