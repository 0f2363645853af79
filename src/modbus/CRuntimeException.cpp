#include "modbus/CRuntimeException.h"

namespace velmora::modbus {

bool CRuntimeException::GetErrorMessage(std::string& text, std::size_t maxChars) const {
    text = error_.code != 0 ? error_.Text() : std::string(message_);
    if (text.size() > maxChars) {
        // Cut on a character boundary so that a Chinese text stays valid UTF-8.
        std::size_t cut = maxChars;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return !text.empty();
}

}  // namespace velmora::modbus
