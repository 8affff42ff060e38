# The wire decoders against libprotobuf parsing the same bytes.
tolvane_add_bench(wire wire.cpp LIBS tolvane_devserver_proto)
