#pragma once
// Finishing touches every window of the tool shares.

class QLabel;
class QStatusBar;
class QWidget;

// Takes the default role from every push button of the form, so Enter in an edit box presses
// nothing.
void TakeDefaultRoleFromButtons(QWidget* form);

// Labels, radio buttons and check boxes (LabelN, RadioButtonN, CheckBoxN) grow to fit their
// text, never below their designed size and keeping their place: the system font may be wider
// than the one the forms were drawn for.
void GrowToFitText(QWidget* form);

// The one panel of a window's status bar: at least minimumWidth wide and, being the last panel,
// reaching to the bar's right edge so progress and error texts can be read whole.
QLabel* AddStatusPanel(QStatusBar* statusBar, int minimumWidth);
