// The command line of one station of a gang, made from the gang's own.
#pragma once

#include <string>
#include <vector>

namespace velmora {

// The command line of the station on COM number port: the gang's arguments
// (as given, without the program's name) that CliOptionTable() passes on,
// each with its value; --trace=FILE as one file per station (FILE with
// "-COMn" before its extension); then the station's own --keep-going
// --events --port COMn.
std::vector<std::string> StationArgs(const std::vector<std::string>& args, int port);

}  // namespace velmora
