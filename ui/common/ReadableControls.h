#pragma once
// Check boxes and radio buttons that stay visible in a dark colour scheme. Styles draw an
// unticked box in the base colour with a frame a little darker than the window, which in a dark
// scheme leaves it at about 1.2 : 1 against the window; the style made here draws the frame in
// the text's colour, half toned, wherever the window is dark, and leaves a light scheme as the
// style draws it. It also grows the indicators with a large font, which styles leave at the size
// drawn for the usual one.

class QApplication;

namespace ui::common {

// The application's style (the desktop's, or one set before) wrapped so its indicators keep
// their contrast. Call again after setting another style.
void KeepIndicatorsVisible(QApplication& app);

} // namespace ui::common
