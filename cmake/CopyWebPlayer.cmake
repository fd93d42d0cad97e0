# Copies the installed web player package (SOURCE) into each folder of TARGETS, leaving out
# source maps and notes. Nothing happens when the package is not installed.
if(NOT EXISTS "${SOURCE}/ruffle.js")
  message(STATUS "Web player not installed (${SOURCE}); albums are built without it")
  return()
endif()
file(GLOB player_files "${SOURCE}/*.js" "${SOURCE}/*.wasm" "${SOURCE}/LICENSE*" "${SOURCE}/package.json")
foreach(target IN LISTS TARGETS)
  file(REMOVE_RECURSE "${target}")
  file(MAKE_DIRECTORY "${target}")
  file(COPY ${player_files} DESTINATION "${target}")
endforeach()
