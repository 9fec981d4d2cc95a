#pragma once

#include "messaging/core/SendEngine.h"

#include <QDateTime>
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

// The question before an unfinished run goes on: its counts (accepted, not yet sent, uncertain)
// and, when some rows are uncertain, what becomes of them: sent again, saved to Excel or set
// aside. None of the three is chosen for the user; "ادامه ارسال" waits for a choice.
class UnfinishedRunDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnfinishedRunDialog)

public:
    // interrupted: the run was cut off by the end of the program (offered after a start), else
    // the user is resuming in the same session after a call without an answer.
    UnfinishedRunDialog(const RunSummary& summary, const QDateTime& started, bool interrupted,
                        QWidget* parent = nullptr);
    ~UnfinishedRunDialog() override;

    // The choice for the uncertain rows (Keep when there are none).
    UncertainChoice choice() const;

    QLabel* lblAccepted = nullptr;
    QLabel* lblUnsent = nullptr;
    QLabel* lblUncertain = nullptr;
    QRadioButton* rbResend = nullptr;
    QRadioButton* rbExport = nullptr;
    QRadioButton* rbDrop = nullptr;
    QPushButton* btnResume = nullptr;
    QPushButton* btnLater = nullptr;

private:
    void updateResume();

    qint64 FUncertain = 0;
};
