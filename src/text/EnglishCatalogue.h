// The bytes of po/en.po compiled by msgfmt, built into every program
// (EnglishCatalogue.cpp is made at build time: cmake/EmbedBytes.cmake).
#pragma once

#include <string_view>

namespace velmora::text {

std::string_view EnglishMoBytes();

}  // namespace velmora::text
