#pragma once
// How panels show what the module, a driver or the tool reports: no control character passed
// raw, the whole text as the tooltip, and the colours of one palette role pair, so a dark colour
// scheme keeps the text readable.

class QLabel;
class QString;
class QWidget;

namespace ui::common {

// The text with every control character (line break, escape, …) replaced by a visible
// placeholder of one character: the length stays, and nothing breaks the panel's one line.
QString VisibleText(const QString& text);

// Shows a text in a status or value panel: control characters as placeholders, the whole text as
// the tooltip and, where it is wider than the panel, its start kept in view (cut on the right),
// so a number keeps its sign and leading digits.
void ShowPanelText(QLabel* panel, const QString& text);

// A value panel and the texts inside it take the palette's base and text colours (white and
// black in a light scheme), never a fixed colour beside a palette one.
void UseValuePanelColours(QWidget* panel);

} // namespace ui::common
