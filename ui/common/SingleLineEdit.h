#pragma once
// Edit boxes that never hold a line break.

class QLineEdit;

namespace ui::common {

// A line break that reaches the edit box (pasted or dropped text) ends what is inserted, as
// typing Enter would: the inserted text after it is dropped, the text around the insertion is
// kept. A value with a line break could not be stored in the settings file.
void KeepSingleLine(QLineEdit* edit);

} // namespace ui::common
