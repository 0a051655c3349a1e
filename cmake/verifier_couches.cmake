# The test couches_hote, run as `cmake -DSOURCE=… -P`: the host (saison/, cli/, python/) reaches
# the models only through the registry and the frame, never by a model's header: a host that
# included one would build against a class's C++ shape and break on the next change to it.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE fichiers ${SOURCE}/saison/*.cpp ${SOURCE}/saison/*.hpp ${SOURCE}/cli/*.cpp ${SOURCE}/cli/*.hpp
     ${SOURCE}/python/*.cpp ${SOURCE}/python/*.hpp)
set(fautes)
foreach(f ${fichiers})
  file(STRINGS ${f} inclusions REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](insects|scab|fireblight|fruit)/")
  foreach(i ${inclusions})
    file(RELATIVE_PATH nom ${SOURCE} ${f})
    list(APPEND fautes "${nom}: ${i}")
  endforeach()
endforeach()
if(fautes)
  list(JOIN fautes "\n  " liste)
  message(FATAL_ERROR "host files include model headers:\n  ${liste}")
endif()
list(LENGTH fichiers n)
message(STATUS "${n} host files, none includes a model header")
