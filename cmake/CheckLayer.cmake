# cmake -DALLOWED=a,b -DFILES=x,y -DSTAMP=path -DROOT=dir -P CheckLayer.cmake
# Every quoted include in FILES must name a header in one of the ALLOWED
# folders (the folder itself, not one below it); otherwise the build stops
# with each offending file and line.
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" files "${FILES}")
set(faults)
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    get_filename_component(folder ${header} DIRECTORY)
    if(NOT folder IN_LIST allowed)
      file(RELATIVE_PATH shown ${ROOT} ${file})
      list(APPEND faults "  ${shown}: #include \"${header}\"")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n" listed)
  message(FATAL_ERROR "An include crosses the layers (this folder may include only ${ALLOWED}):\n${listed}\n"
                      "See cmake/Layers.cmake.")
endif()
get_filename_component(stamp_dir ${STAMP} DIRECTORY)
file(MAKE_DIRECTORY ${stamp_dir})
file(TOUCH ${STAMP})
