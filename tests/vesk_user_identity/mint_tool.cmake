# Mints a projection with the tool and checks its shape: the tool is what
# demos and manual tests use to make signed files.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/mint-description.json
  [=[{"humans": [{"display_name": "Ann", "seed": "0101010101010101010101010101010101010101010101010101010101010101",
                 "devices": [{"label": "Laptop", "capabilities": ["host", "read-all"],
                              "issued_at_ns": 5, "expires_at_ns": 9}]}]}]=])
execute_process(COMMAND ${MINT} projection INPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/mint-description.json
  OUTPUT_VARIABLE projection RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mint failed: ${status}")
endif()
string(JSON label GET "${projection}" humans 0 devices 0 certificate device_label)
string(JSON host GET "${projection}" humans 0 devices 0 certificate capabilities can_act_as_host)
string(JSON signature_length LENGTH "${projection}" humans 0 devices 0 certificate signature)
execute_process(COMMAND ${MINT} key 0101010101010101010101010101010101010101010101010101010101010101
  OUTPUT_VARIABLE key OUTPUT_STRIP_TRAILING_WHITESPACE)
string(JSON root GET "${projection}" humans 0 root_public_key)
string(REGEX REPLACE "[ \n]" "" root "${root}")
if(NOT label STREQUAL "Laptop" OR NOT host STREQUAL "ON" OR NOT signature_length EQUAL 64 OR NOT root STREQUAL key)
  message(FATAL_ERROR "unexpected projection: ${projection} (key ${key})")
endif()
