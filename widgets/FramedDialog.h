// FramedDialog.h - the program's own frame and title strip for a dialog laid out by hand.
#pragma once

class QDialog;

namespace velmora {

class DialogTitleStrip;

// Turns a dialog whose children sit at fixed places into a borderless one in the program's
// look: a title strip with the dialog's title on top (it moves the dialog) and a thin gold
// frame around. The children keep their places below the strip, so the area they were laid out
// in keeps its size; the dialog grows by the strip and the frame. Call it once, after the
// children are made and the dialog's size is fixed, and before the dialog is shown.
DialogTitleStrip* FrameDialog(QDialog* dialog);

}  // namespace velmora
