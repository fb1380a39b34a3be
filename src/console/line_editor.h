#pragma once
// Line input of the real terminal: the typed answer and its echo in the
// Screen, edited with the keys of a terminal prompt (Left, Right, Home, End,
// Backspace and Delete anywhere in the line, Ctrl-U erases the line, Ctrl-K
// the rest of it).
//
// The answer is echoed at the print position like any print: it wraps after
// column 80 and scrolls rows 1–24 when it runs past row 24.  An edit rewrites
// the echo from the first changed character and blanks the cells the answer
// no longer covers, so the cells always show the answer.  Characters that
// scrolled off the top stay in the answer unseen; an edit point among them
// puts the print position at row 1, column 1.  The line starts in the text
// area (rows 1–24), as every prompt does.
#include <cstddef>
#include <string>

#include "console/key.h"
#include "screen/screen.h"

namespace errscope {

class LineEditor {
 public:
  enum class Step {
    Editing,  // go on reading keys
    Bell,     // the key was refused: ring the bell
    Done,     // Enter: the answer is complete
  };

  // The answer starts at the screen's print position.
  explicit LineEditor(Screen& screen);

  // Typed characters are stored as their code page 437 bytes; one without a
  // glyph there, and undecodable input, change nothing and ring the bell.
  // Other keys (function keys, escape sequences, control characters) are
  // ignored.  After every key the print position is at the edit point; after
  // Enter it is right after the answer.
  Step apply(const Key& key);

  // The answer as screen bytes.
  const std::string& answer() const { return text_; }
  // The edit point: the index in the answer where the next character goes.
  std::size_t point() const { return point_; }

 private:
  void insert(char byte);
  void erase(std::size_t from, std::size_t count);
  // Writes the answer from index `from` on and blanks what is left of an
  // echo that was `oldLength` long.
  void rewriteFrom(std::size_t from, std::size_t oldLength);
  void placeCursor();
  // The print position from which the character at `index` is written.
  void moveBefore(std::size_t index);
  // Cell number of the answer's character at `index`: (row - 1) * 80 +
  // column - 1; below 0 once it has scrolled off the top.
  long cellOf(std::size_t index) const;
  // Characters at the start of the answer that have scrolled off the top.
  std::size_t hiddenCount() const;

  Screen& screen_;
  std::string text_;
  std::size_t point_ = 0;
  // Where the echo started; the row moves up as the screen scrolls.
  int startRow_;
  int startCol_;
};

}  // namespace errscope
