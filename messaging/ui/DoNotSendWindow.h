#pragma once

#include <QDialog>

#include <functional>
#include <vector>

class ActiveTableSource;
class DoNotSendList;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;
class DoNotSendModel;

// The do-not-send list: add and remove numbers, search them, import them from a column of the
// active table or from a text or Excel file, and export them. Every change is written at once.
class DoNotSendWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DoNotSendWindow)

public:
    DoNotSendWindow(DoNotSendList& list, const ActiveTableSource& tables, QWidget* parent = nullptr);
    ~DoNotSendWindow() override;

    void addClick();
    void removeClick();
    void importColumnClick();
    void importFileClick();
    void exportClick();
    // Shows the numbers that match the search box.
    void showMatching();

    QLineEdit* edtNumber = nullptr;
    QPushButton* btnAdd = nullptr;
    QLineEdit* edtSearch = nullptr;
    QListView* lstNumbers = nullptr;
    QPushButton* btnRemove = nullptr;
    QComboBox* cbColumn = nullptr;
    QPushButton* btnImportColumn = nullptr;
    QPushButton* btnImportFile = nullptr;
    QPushButton* btnExport = nullptr;
    QLabel* lblCount = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer* SearchTimer = nullptr;

private:
    bool guarded(const std::function<void()>& work);
    void showImported(qint64 added, qint64 listed, qint64 notMobile);

    DoNotSendList& FList;
    const ActiveTableSource& FTables;
    DoNotSendModel* FModel = nullptr;
};
