// The one source of the objects that own the tests' precompiled headers
// (tests/CMakeLists.txt): the headers are what is built; this is empty.
