# The layer checks (scripts/check-layers, docs/architecture.md), run by CTest: FolderLayers
# fails when a file of a top folder (platform/, common/, music/, student/, classserver/, bench/)
# includes a folder above its own or beside it, or when a library or program links one;
# StudentLayers does the same for the folders under student/. The table of targets, their
# sources and their links that both read is written here, once every folder has been added.

function(_tonvale_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _tonvale_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(tonvale_add_layer_check)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  _tonvale_targets_in(${CMAKE_SOURCE_DIR} targets)
  set(table "")
  foreach(t IN LISTS targets)
    get_target_property(dir ${t} SOURCE_DIR)
    string(APPEND table "target ${t} ${dir}\n")
    # Where its code lies: a library of one file stem is told from its folder by its sources.
    get_target_property(sources ${t} SOURCES)
    if(sources)
      foreach(src IN LISTS sources)
        if(src MATCHES "^\\$<" OR src MATCHES "[ \t]")
          continue()
        endif()
        if(NOT IS_ABSOLUTE "${src}")
          set(src "${dir}/${src}")
        endif()
        string(APPEND table "source ${t} ${src}\n")
      endforeach()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(libs)
      foreach(lib IN LISTS libs)
        if(TARGET ${lib})
          string(APPEND table "link ${t} ${lib}\n")
        endif()
      endforeach()
    endif()
  endforeach()
  set(file ${CMAKE_BINARY_DIR}/layer-links.txt)
  file(WRITE ${file} "${table}")
  add_test(NAME FolderLayers
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-layers --only folders --links ${file} ${CMAKE_SOURCE_DIR})
  add_test(NAME StudentLayers
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-layers --only student --links ${file} ${CMAKE_SOURCE_DIR})
  # The check itself, on a small tree of its own.
  add_test(NAME StudentLayersCheck COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/tests/check_layers_test.py)
endfunction()
