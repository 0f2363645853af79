// A message catalogue in GNU gettext's compiled form (.mo, as msgfmt writes
// it): the pairs of original and translated text, looked up by the original.
// The English catalogue is compiled into every program from po/en.po, so
// no program needs libintl or a file at run time.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::text {

class MoCatalogue {
  public:
    // The pairs of the bytes of a .mo file, which must outlive the
    // catalogue; nothing for bytes that are not one (a wrong magic number, a
    // table or a text outside the bytes). The header entry (original "") is
    // left out.
    static std::optional<MoCatalogue> Parse(std::string_view bytes);

    // The translation of original; nothing when the catalogue has none.
    std::optional<std::string_view> Find(std::string_view original) const;
    std::size_t Size() const { return pairs_.size(); }

  private:
    std::vector<std::pair<std::string_view, std::string_view>> pairs_;  // sorted by original
};

}  // namespace velmora::text
