#pragma once
// Text that came from outside — the data file's name, its heading and values,
// an option's argument — made safe to show, so that no byte of it reaches a
// terminal or a document raw.
//
// On a terminal (messages on standard error, the screen format) each byte
// shows as its code page 437 glyph, exactly as the dialogue shows it: a
// Latin-1 "H\xF6he" reads "H÷he", and an ESC or a BEL reads "←" or "•", never
// a control byte.
//
// In JSON, CSV and the figure the text is valid UTF-8 without control
// characters: a text that is valid UTF-8 stays as it is, but for its control
// characters (U+0000–U+001F, U+007F–U+009F), each shown as the code page 437
// glyph of its number; any other text is shown byte by byte as on the screen.
#include <string>
#include <string_view>

#include "analysis/result.h"

namespace errscope {

std::string TerminalText(std::string_view bytes);

std::string DocumentText(std::string_view bytes);

// The result with its file, field and group names (and a failure's reason,
// which may quote them) as DocumentText shows them.
AnalysisResult WithDocumentTexts(AnalysisResult result);

}  // namespace errscope
