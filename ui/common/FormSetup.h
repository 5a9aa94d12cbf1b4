#pragma once
// Finishing touches every window of the tool shares.

class QLabel;
class QStatusBar;
class QWidget;

namespace ui::common {

// Takes the default role from every push button of the form, so Enter in an edit box presses
// nothing.
void TakeDefaultRoleFromButtons(QWidget* form);

// Labels, radio buttons, check boxes, buttons and drop-down lists (LabelN, RadioButtonN,
// CheckBoxN, ButtonN, ComboBoxN) grow wider to fit their text, never below their designed width,
// keeping their place and height: the system font may be wider than the one the forms were drawn
// for. Done again whenever the form's font or style changes; call again after a text changes.
void GrowToFitText(QWidget* form);

// Gives the focus to the first control of a window's tab order as the window opens, so what the
// user types first lands there. A group box stands for its checked radio button or, without one,
// its first control that takes the focus by Tab.
void FocusFirstControl(QWidget* control);

// The one panel of a window's status bar: at least minimumWidth wide and, being the last panel,
// reaching to the bar's right edge so progress and error texts can be read whole.
QLabel* AddStatusPanel(QStatusBar* statusBar, int minimumWidth);

} // namespace ui::common
