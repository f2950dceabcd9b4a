# Writes the driver image's bytes into a C++ source: cmake -DINPUT=image -DOUTPUT=source -P embed_driver.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// The driver image ${name}, embedded at build time.\n"
"#include <cstddef>\n#include <cstdint>\n\nnamespace qx::mbcomms {\n\n"
"extern const uint8_t kXamioImage[];\nextern const size_t kXamioImageSize;\n\n"
"const uint8_t kXamioImage[] = {\n${bytes}};\n"
"const size_t kXamioImageSize = sizeof kXamioImage;\n\n}  // namespace qx::mbcomms\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
