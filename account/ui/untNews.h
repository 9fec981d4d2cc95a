#pragma once

#include "services/ArrayOfString.h"
#include "services/SoapTransport.h"

#include <QDialog>
#include <QList>

class QPushButton;
class ServiceFactory;
class TfrmNewsDet;
class SmoothList;

// The operator's latest announcements. Fetched every time the window is shown.
class TfrmNews final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmNews)

public:
    // detail: the window that shows a chosen item (absent when its creation failed).
    TfrmNews(const ServiceFactory& services, TfrmNewsDet* detail, QWidget* parent = nullptr);
    ~TfrmNews() override;

    void FormShow();
    void AdvSmoothListBoxItemClick(int index);

    // The entry of the news list each item was made from, in item order.
    const QList<int>& itemEntries() const { return FItemEntries; }
    const ArrayOfString& newsList() const { return FNews; }

    SmoothList* AdvSmoothListBox = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const ServiceFactory& FServices;
    TfrmNewsDet* FDetail;
    SoapTransport FHTTPRIO;
    ArrayOfString FNews;
    QList<int> FItemEntries;
};
