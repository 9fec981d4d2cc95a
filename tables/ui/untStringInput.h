#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The text dialog: a label, a right-to-left edit box, "قبول" (default, Enter) and "لغو" (Escape).
class TfrmStringInput final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmStringInput)

public:
    explicit TfrmStringInput(QWidget* parent = nullptr);
    QLabel* lblText;
    QLineEdit* edtText;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

// Shows the dialog; returns the typed text after "قبول" and "-1" after "لغو". A non-empty prompt
// replaces the label, a non-empty default fills the edit box.
QString InputString(const QString& prompt, const QString& defaultText, QWidget* parent = nullptr);

// Tests answer in place of a user: the responder gets the dialog after it is filled and returns
// the modal result (it may type into edtText first). An empty responder shows the dialog.
using StringInputResponder = std::function<int(TfrmStringInput& dialog)>;
void setStringInputResponder(StringInputResponder responder);
