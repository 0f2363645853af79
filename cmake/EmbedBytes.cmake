# cmake -DINPUT=en.mo -DOUTPUT=EnglishCatalogue.cpp -P EmbedBytes.cmake
# Writes a source whose velmora::text::EnglishMoBytes() returns INPUT's bytes.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.new
"// Made by cmake/EmbedBytes.cmake from ${INPUT}: do not edit.
#include \"text/EnglishCatalogue.h\"

namespace velmora::text {

namespace {

// A NUL after the last byte, as after every text of the catalogue.
constexpr char kBytes[] = {
${bytes}'\\0'};

}  // namespace

std::string_view EnglishMoBytes() {
    return std::string_view(kBytes, ${size});
}

}  // namespace velmora::text
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
