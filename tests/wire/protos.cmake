# The entity messages of devserver/proto/ as a C++ library for the tests and the benchmark: sets
# `wire_proto_library`. Included by tests/wire/CMakeLists.txt and bench/wire.cmake.
if(NOT TARGET tolvane_devserver_proto AND NOT TARGET tolvane_wire_proto)
  # Until the local farm server builds the shared protobuf library, compile the entity messages here, with the
  # same layout (imports and headers written from the project root: "devserver/proto/x.pb.h").
  find_package(Protobuf REQUIRED)
  file(GLOB wire_protos CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/devserver/proto/*.proto")
  set(wire_proto_out "${CMAKE_BINARY_DIR}/wire_proto")
  set(wire_proto_sources)
  foreach(proto IN LISTS wire_protos)
    get_filename_component(proto_name "${proto}" NAME_WE)
    set(out "${wire_proto_out}/devserver/proto/${proto_name}")
    add_custom_command(
      OUTPUT "${out}.pb.cc" "${out}.pb.h"
      COMMAND protobuf::protoc --proto_path=${PROJECT_SOURCE_DIR} --cpp_out=${wire_proto_out} ${proto}
      DEPENDS ${wire_protos} protobuf::protoc
      COMMENT "protoc ${proto_name}.proto"
      VERBATIM)
    list(APPEND wire_proto_sources "${out}.pb.cc" "${out}.pb.h")
  endforeach()
  add_library(tolvane_wire_proto STATIC ${wire_proto_sources})
  target_include_directories(tolvane_wire_proto PUBLIC "${wire_proto_out}")
  target_link_libraries(tolvane_wire_proto PUBLIC protobuf::libprotobuf)
  set_target_properties(tolvane_wire_proto PROPERTIES AUTOMOC OFF)
endif()

if(TARGET tolvane_devserver_proto)
  set(wire_proto_library tolvane_devserver_proto)
else()
  set(wire_proto_library tolvane_wire_proto)
endif()

