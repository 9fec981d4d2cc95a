#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class TframeTable;

// The column-choice dialog: the titles of every column but the tick column, all ticked at first.
class TfrmSelCol final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSelCol)

public:
    explicit TfrmSelCol(QWidget* parent = nullptr);
    // Fills the lists from a table's SettingTable (nullptr: empty lists).
    void fillFrom(TframeTable* table);
    QLabel* lblText;
    QListWidget* ColList;   // titles, checkable
    QStringList ColName;    // the matching field names
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QStringList SelectedColList;

private:
    void okClick();
};

// Asks for columns of a table (the active one, as its callers pass it); after OK the chosen names
// are appended to `list`. Returns the modal result (1 OK, 2 Cancel).
int ChooseColumns(TframeTable* table, QStringList& list, const QString& prompt);
// Tests answer in place of a user (they may untick entries and click btnOk / btnCancel).
using SelColResponder = std::function<void(TfrmSelCol& dialog)>;
void setSelColResponder(SelColResponder responder);
