# cmake -DENTREE=… -DSORTIE=… -P entetes_prefixees.cmake: copies the header ENTREE to SORTIE with
# its includes of the project's headers ("frame/date.hpp") spelt as an installed program finds
# them (<qel_vimbo10/frame/date.hpp>). Fails on any other quoted include: installed, it would be
# looked for beside the header or on the program's own path, and not found or, worse, found.
file(READ "${ENTREE}" texte)
string(REGEX REPLACE "#include \"((frame|insects|scab|fireblight|fruit|saison)/[^\"\n]+)\""
                     "#include <qel_vimbo10/\\1>" texte "${texte}")
string(REGEX MATCH "#include \"[^\"\n]*\"" reste "${texte}")
if(reste)
  message(FATAL_ERROR "${ENTREE}: ${reste} names no header of the project from the source root; an "
                      "installed program could not find it")
endif()
file(WRITE "${SORTIE}" "${texte}")
