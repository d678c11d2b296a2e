// Qt's own file dialog opens too narrow for its detail view: the names and
// the dates are cut. Fitted, its columns are as wide as what they show
// once the folder is listed, and the dialog widens to hold them (as far as
// its screen allows). The desktop's own dialog, when one is used, is left
// as it is.
#pragma once

class QFileDialog;

void FitFileDialogColumns(QFileDialog& dialog);
