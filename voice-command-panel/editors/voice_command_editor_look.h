#pragma once

class QPlainTextEdit;
class QPushButton;

namespace venkal::voice_command_editor_look {

// The words' box of an editor laid in place of the preview: the panel's default fill and words
// in the current appearance, outlined in the brand colour while it holds the keyboard. The
// desktop's own box is white on every panel, the dark ones too.
void styleField(QPlainTextEdit& field);

// A flat button that steps back (Cancel): the panel's secondary words, which the desktop's
// black would leave unreadable on a dark panel.
void styleStepBack(QPushButton& button);

} // namespace venkal::voice_command_editor_look
