#include "account/ui/untNews.h"

#include "account/core/AccountFlows.h"
#include "account/ui/AccountUi.h"
#include "account/ui/untNewsDet.h"
#include "foundation/Settings.h"
#include "services/ServiceFactory.h"
#include "shell/ErrorDisplay.h"
#include "widgets/SmoothList.h"

#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmNews::TfrmNews(const ServiceFactory& services, TfrmNewsDet* detail, QWidget* parent)
    : QDialog(parent)
    , FServices(services)
    , FDetail(detail)
{
    setObjectName(QStringLiteral("frmNews"));
    makeFixedCloseOnly(this);
    setWindowTitle(QStringLiteral("نورویک"));

    auto* root = new QVBoxLayout(this);
    AdvSmoothListBox = new SmoothList(this);
    AdvSmoothListBox->setObjectName(QStringLiteral("AdvSmoothListBox"));
    AdvSmoothListBox->setHeaderCaption(QStringLiteral("نورویک اخبار و ها اطلاعیه"));
    AdvSmoothListBox->setHeaderInVisualOrder(true);   // its words stand in screen order
    AdvSmoothListBox->setItemHeight(50);
    AdvSmoothListBox->setCaptionAlignment(Qt::AlignCenter);
    AdvSmoothListBox->setFixedSize(360, 440);
    root->addWidget(AdvSmoothListBox);

    Button1 = new QPushButton(QStringLiteral("خروج"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    root->addSpacing(6);
    root->addWidget(Button1);

    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
    connect(AdvSmoothListBox, &SmoothList::itemClicked, this, &TfrmNews::AdvSmoothListBoxItemClick);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmNews::~TfrmNews() = default;

// Restoring a minimised window arrives as a spontaneous event and keeps the list as it is.
void TfrmNews::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shown after a hide: fetch again.
    if (!event->spontaneous())
        FormShow();
}

void TfrmNews::FormShow()
{
    AdvSmoothListBox->clear();
    FItemEntries.clear();
    if (!runServiceCall(this, [&] {
            std::unique_ptr<UtilityServiceSoap> service = FServices.utilityService(&FHTTPRIO);
            FNews = service->GetLastNews(NumberOfNews);
        }))
        return;
    for (const NewsItem& n : buildNewsItems(FNews)) {
        AdvSmoothListBox->addItem(n.caption, {}, n.entry);
        FItemEntries.append(n.entry);
    }
}

void TfrmNews::AdvSmoothListBoxItemClick(int index)
{
    if (index < 0 || index >= FItemEntries.size() || !FDetail)
        return;
    // With FItemEntries {0, 2}, a click on row 1 reads FNews entry 2. The text is set first
    // because exec() returns only after the window has closed.
    FDetail->Label4->setText(parseNewsEntry(FNews.value(FItemEntries[index])).text);
    FDetail->exec();
}
