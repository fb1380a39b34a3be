#include "dialogue/banner.h"

namespace errscope {

namespace {
constexpr std::string_view BannerLines[] = {
    "***************************************************************",
    "** ERRSCOPE program to test accuracy.  A modification of     **",
    "** an earlier accuracy program described in a field report,  **",
    "** on the probability plot correlation coefficient test.     **",
    "** Adapted and maintained by the ERRSCOPE developers.        **",
    "** Provided as is; no warranty of any kind is expressed or   **",
    "** given or implied.                                         **",
    "***************************************************************",
};

constexpr std::string_view SampleLayout[] = {
    "",
    "This program uses an ASCII file containing your data, which ",
    "might appear as:",
    "",
    "     12     12.3     14.9",
    "     45     23.6     27.2",
    "     32     35.1     37.3",
    "",
    "Note:  MAKE CERTAIN THERE ARE NO BLANK LINES AT END OF ASCII FILE!",
    "",
};

constexpr bool Framed(std::string_view line) {
  return line.size() == 63 && line.starts_with("**") && line.ends_with("**");
}
static_assert(Framed(BannerLines[1]) && Framed(BannerLines[2]) && Framed(BannerLines[3]) &&
              Framed(BannerLines[4]) && Framed(BannerLines[5]) && Framed(BannerLines[6]));
}  // namespace

// The banner and the sample of the expected file layout; the cursor ends at
// the start of row 19.
void ShowBanner(Console& console) {
  for (std::string_view line : BannerLines) console.printLine(line);
  for (std::string_view line : SampleLayout) console.printLine(line);
}

}  // namespace errscope
