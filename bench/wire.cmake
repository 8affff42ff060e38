# The wire decoders against libprotobuf parsing the same bytes.
include(${PROJECT_SOURCE_DIR}/tests/wire/protos.cmake)
tolvane_add_bench(wire wire.cpp LIBS ${wire_proto_library})
