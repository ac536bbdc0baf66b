#pragma once
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// What every page of the security manager does to its form once it is set up. Labels marked
// "role" = "title" in the form become bold and a little larger, those marked "error" red and
// hidden until needed; a line edit with a "textLimit" takes no more than that many UTF-16 units
// ("numbersOnly": digits only).
void styleSecurityPage(QWidget& page);

// An error line hides once its field holds something.
void hideErrorOnInput(QLineEdit* field, QLabel* error);

// "Show Hint" / "Hide Hint" over the hint's label.
void connectHintToggle(QPushButton* toggle, QLabel* hint);

// One form serves the wallet's and the cloud wallet's page: the second gets its own names.
void renameWithPrefix(QWidget& root, const QString& from, const QString& to);
