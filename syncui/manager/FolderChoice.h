#pragma once

class QLineEdit;
class QWidget;

// The Choose button of the sheets that take a folder's path: an open panel of folders on the
// sheet, starting at the field's path; the chosen folder gets a bookmark and goes into the field.
void chooseFolderIntoField(QLineEdit& pathField, QWidget* sheet);
