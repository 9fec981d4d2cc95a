#pragma once

#include "messaging/core/DeliveryReport.h"
#include "messaging/core/SendJournal.h"

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class Session;
class TableSink;
class DeliveryTableModel;
class PieChart;

// "گزارش ارسال": the runs of the send journal and, for the chosen run, what became of each
// message: the counts per status as a chart and a table of number, status and last check. The
// refresh asks the operator in calls of up to 80 ids with the progress bar and a stop button,
// the window answering between calls; the table goes to an Excel or CSV file, and the failed
// numbers to a new table of the data step.
class TfrmDeliveryReport final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDeliveryReport)

public:
    // run: the run chosen first (0: the newest). The journal at journalPath is opened for reading
    // the runs and keeping the statuses.
    TfrmDeliveryReport(const Session& session, TableSink& tables, qint64 run = 0,
                       const QString& journalPath = SendJournal::defaultPath(), QWidget* parent = nullptr);
    ~TfrmDeliveryReport() override;

    QTableWidget* lvRuns = nullptr;
    PieChart* chartStatus = nullptr;
    QTableView* gridStatus = nullptr;
    QLabel* lblSummary = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnFailedTable = nullptr;
    QPushButton* btnClose = nullptr;

    qint64 currentRun() const;
    void selectRun(qint64 run);
    const DeliveryReport* report() const { return FReport.get(); }
    bool isRefreshing() const { return FRefreshing; }
    // The chart's slices: label and count, in order.
    QList<QPair<QString, qint64>> chartSlices() const;

    void refreshClick();
    void stopClick();
    void exportClick();
    void failedTableClick();

Q_SIGNALS:
    // The failed numbers are in a new table of the data step, which the main window shows.
    void failedTableOpened();

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadRuns(qint64 choose);
    void runChosen();
    void chooseRow(int row);
    void showReport();
    void updateButtons();

    const Session& FSession;
    TableSink& FTables;
    SendJournal FJournal;
    std::unique_ptr<DeliveryReport> FReport;
    DeliveryTableModel* FModel = nullptr;
    bool FRefreshing = false;
    bool FStopRequested = false;
    bool FCloseRequested = false;
};
