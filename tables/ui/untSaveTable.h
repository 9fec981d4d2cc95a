#pragma once

#include <QDialog>

class DataTable;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
class TableCore;
class TfrmDataStep;

// The save window: writes one table document once it is on screen, then closes with 1 when the
// document was written and 2 when not.
class TfrmSaveTable final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSaveTable)

public:
    // workspace: the data step whose tab shows the table (its caption follows the file name).
    explicit TfrmSaveTable(TfrmDataStep* workspace = nullptr, QWidget* parent = nullptr);

    DataTable* vDataTable = nullptr;
    DataTable* vSettingTable = nullptr;
    QString vFName;
    bool vAutoSave = false;
    TableCore* vGridView = nullptr;

    QLabel* lblMessage = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLineEdit* edtFileName = nullptr;   // hidden: the path actually used
    QTimer* AutoSave = nullptr;

    void FormShow();
    void AutoSaveTimer();
    void SetFileName(const QString& fileName);
    void Save();
    void ZipperArchiveItemProgress(int percent);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TfrmDataStep* FWorkspace;
    bool FDone = false;
    void finish(int result);
};
