#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Shows the text of one news entry.
class TfrmNewsDet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmNewsDet)

public:
    explicit TfrmNewsDet(QWidget* parent = nullptr);
    ~TfrmNewsDet() override;

    QLabel* Label4 = nullptr;
    QPushButton* Button1 = nullptr;
};
