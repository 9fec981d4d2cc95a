#pragma once

#include <QDialog>

class DataTable;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
class TableCore;
class TfrmDataStep;

// The load window: reads one table document once it is on screen, then closes with 1 when the
// document was read and 2 when not.
class TfrmLoadTable final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmLoadTable)

public:
    // workspace: the data step whose tab shows the table (its caption follows the file name).
    explicit TfrmLoadTable(TfrmDataStep* workspace = nullptr, QWidget* parent = nullptr);

    DataTable* vDataTable = nullptr;
    DataTable* vSettingTable = nullptr;
    QString vFName;
    bool vAutoOpen = false;
    TableCore* vGridView = nullptr;

    QLabel* lblMessage = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLineEdit* edtFileName = nullptr;   // hidden: the path actually used
    QTimer* AutoOpen = nullptr;

    void FormShow();
    void AutoOpenTimer();
    void Load();
    void UnZipperArchiveItemProgress(int percent);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TfrmDataStep* FWorkspace;
    bool FDone = false;
    void finish(int result);
};

// The look both document windows share: a small fixed dialog, right to left, centred, no
// system buttons, a label over a progress bar.
void setUpDocumentWindow(QDialog* window, const QString& caption, const QString& message, QLabel*& label,
                         QProgressBar*& bar, QLineEdit*& fileNameEdit, QTimer*& timer);
