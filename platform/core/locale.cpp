// The user's units and paper, read from the locale the environment names (LC_ALL, then the
// category's own variable, then LANG) without changing the process's locale.
#include "platform/core/paper.h"

#include <cstdint>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace platform {
namespace {

// A locale object for one category, as setlocale(category, "") would choose it; the C locale
// when the environment names one that is not installed.
class UserLocale {
  public:
    explicit UserLocale(int mask) : locale_(newlocale(mask, "", nullptr)) {
        if (!locale_) locale_ = newlocale(mask, "C", nullptr);
    }
    ~UserLocale() {
        if (locale_) freelocale(locale_);
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

    const char* string(nl_item item) const { return locale_ ? nl_langinfo_l(item, locale_) : ""; }
    // Numeric items come back in the pointer's low 32 bits.
    unsigned word(nl_item item) const {
        return locale_ ? unsigned(reinterpret_cast<std::uintptr_t>(nl_langinfo_l(item, locale_)))
                       : 0;
    }

  private:
    locale_t locale_;
};

} // namespace

namespace core {

const std::vector<PaperSize>& commonPapers() {
    static const std::vector<PaperSize> papers{
        {"iso_a4_210x297mm", "A4", 21000, 29700},
        {"iso_a5_148x210mm", "A5", 14800, 21000},
        {"iso_a3_297x420mm", "A3", 29700, 42000},
        {"na_letter_8.5x11in", "Letter", 21590, 27940},
        {"na_legal_8.5x14in", "Legal", 21590, 35560},
    };
    return papers;
}

} // namespace core

bool localeIsMetric() {
    // 1 metric, 2 US customary.
    const UserLocale locale(LC_MEASUREMENT_MASK); // owns what string() points to
    const char* measurement = locale.string(_NL_MEASUREMENT_MEASUREMENT);
    return !measurement || measurement[0] != 2;
}

PaperSize localePaper() {
    const UserLocale locale(LC_PAPER_MASK);
    const int width = int(locale.word(_NL_PAPER_WIDTH)),
              height = int(locale.word(_NL_PAPER_HEIGHT));
    for (const PaperSize& paper : core::commonPapers()) {
        // The locale gives whole millimetres: Letter is 216 x 279.
        if ((paper.width + 50) / 100 == width && (paper.height + 50) / 100 == height) return paper;
    }
    if (width <= 0 || height <= 0) return core::commonPapers().front();
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "mm";
    return {"custom_" + size, std::to_string(width) + " x " + std::to_string(height) + " mm",
            width * 100, height * 100};
}

} // namespace platform
