#include "messaging/ui/untSMSQueueStep.h"

#include "account/core/Session.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "messaging/core/SendServiceSoap.h"
#include "messaging/ui/CostPanel.h"
#include "messaging/ui/SMSStepTexts.h"
#include "tables/core/SheetTypes.h"
#include "tables/core/XlsWriter.h"
#include "widgets/CapacityBar.h"
#include "widgets/RoundGauge.h"
#include "widgets/ToggleSwitch.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

TfrmSMSQueueStep::TfrmSMSQueueStep(const Session& session, SendServiceFactory sender, QWidget* parent)
    : QWidget(parent)
    , FSession(session)
{
    using namespace SMSStepTexts;
    setObjectName(QStringLiteral("frmSMSQueueStep"));
    setLayoutDirection(Qt::RightToLeft);
    if (!sender)
        sender = mainServiceSender(session.services(), true);
    ISendEngineHost& host = *this;
    FEngine = std::make_unique<SendEngine>(host, std::move(sender));

    auto* root = new QVBoxLayout(this);

    auto* panel = new QGroupBox(enginePanel(), this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto* grid = new QGridLayout(panel);

    EngStatus = new ToggleSwitch(panel);
    EngStatus->setObjectName(QStringLiteral("EngStatus"));
    EngStatus->setOnCaption(switchOn());
    EngStatus->setOffCaption(switchOff());
    EngStatus->setState(false);
    grid->addWidget(new QLabel(engineStatusLabel(), panel), 0, 0);
    grid->addWidget(EngStatus, 0, 1, Qt::AlignLeading);

    lblMobile = new QLabel(noMobile(), panel);
    lblMobile->setObjectName(QStringLiteral("lblMobile"));
    lblMobile->setLayoutDirection(Qt::LeftToRight);
    lblMobile->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(new QLabel(sendingToLabel(), panel), 1, 0);
    grid->addWidget(lblMobile, 1, 1, Qt::AlignLeading);

    moSMS = new QPlainTextEdit(panel);
    moSMS->setObjectName(QStringLiteral("moSMS"));
    moSMS->setReadOnly(true);
    QTextOption option = moSMS->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignRight);
    moSMS->document()->setDefaultTextOption(option);
    grid->addWidget(new QLabel(textLabel(), panel), 2, 0, 1, 2);
    grid->addWidget(moSMS, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* speedBox = new QWidget(this);
    auto* speedLayout = new QHBoxLayout(speedBox);
    SMSSpeed = new RoundGauge(speedBox);
    SMSSpeed->setObjectName(QStringLiteral("SMSSpeed"));
    SMSSpeed->setRange(0, 200);
    SMSSpeed->setDialText(dialText());
    SMSSpeed->setValueFormat(gaugeFormat());
    SMSSpeed->addBand(120, 170, QColor(255, 165, 0));
    SMSSpeed->addBand(170, 200, Qt::red);
    SMSSpeed->setMinimumSize(180, 180);
    auto* speedLabels = new QVBoxLayout;
    speedLabels->addStretch();
    speedLabels->addWidget(new QLabel(speedLabel(), speedBox));
    auto* unit = new QLabel(speedUnit(), speedBox);
    unit->setObjectName(QStringLiteral("lblSpeedUnit"));
    speedLabels->addWidget(unit);
    speedLabels->addStretch();
    speedLayout->addLayout(speedLabels);
    speedLayout->addWidget(SMSSpeed);
    speedLayout->addStretch();

    auto* middle = new QHBoxLayout;
    middle->addWidget(panel, 1);
    middle->addWidget(speedBox);
    root->addLayout(middle, 1);
    costPanel = new CostPanel(session, this);
    root->addWidget(costPanel);

    SMSProgress = new CapacityBar(this);
    SMSProgress->setObjectName(QStringLiteral("SMSProgress"));
    SMSProgress->setItemDescription(progressItem());
    SMSProgress->setItemHint(progressItemHint());
    SMSProgress->setCapacityTextFormat(capacityFormat());
    SMSProgress->setFreeFormat(freeFormat());
    SMSProgress->setLegendFormat(legendFormat());
    SMSProgress->setCapacityDescription(capacityDescription());
    SMSProgress->setFreeDescription(freeDescription());
    root->addWidget(SMSProgress);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    Timer->setSingleShot(true);

    connect(Timer, &QTimer::timeout, this, &TfrmSMSQueueStep::TimerTimer);
    connect(EngStatus, &ToggleSwitch::stateChanged, this, &TfrmSMSQueueStep::EngStatusStateChanged);
}

TfrmSMSQueueStep::~TfrmSMSQueueStep() = default;

void TfrmSMSQueueStep::EngStatusStateChanged(int value)
{
    FEngine->EngStatusStateChanged(value);
}

void TfrmSMSQueueStep::SMSEngOn()
{
    EngStatus->setState(true);
    EngStatusStateChanged(1);
}

void TfrmSMSQueueStep::TimerTimer()
{
    FEngine->TimerTimer();
}

QString TfrmSMSQueueStep::userName()
{
    return FSession.userName();
}

QString TfrmSMSQueueStep::password()
{
    return FSession.password();
}

void TfrmSMSQueueStep::setWindowLocked(bool locked)
{
    Q_EMIT windowLockChanged(locked);
}

void TfrmSMSQueueStep::startTimer()
{
    Timer->start();
}

void TfrmSMSQueueStep::stopTimer()
{
    Timer->stop();
}

void TfrmSMSQueueStep::setSwitch(bool on)
{
    EngStatus->setState(on);
}

void TfrmSMSQueueStep::showCurrent(const QString& mobile, const QString& sms)
{
    lblMobile->setText(mobile);
    QString text = sms;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    moSMS->setPlainText(text);
}

void TfrmSMSQueueStep::showProgress(qint64 total, qint64 sent)
{
    SMSProgress->setTotalCapacity(double(total));
    SMSProgress->setItemValue(double(sent));
}

void TfrmSMSQueueStep::showSpeed(double thousandsPerHour)
{
    SMSSpeed->setValue(thousandsPerHour);
}

void TfrmSMSQueueStep::processEvents()
{
    QCoreApplication::processEvents();
}

void TfrmSMSQueueStep::showMessage(const QString& text, MessageKind kind)
{
    MessageDlgFa(text, int(kind), mbOKOnly, this);
}

bool TfrmSMSQueueStep::confirm(const QString& text)
{
    return MessageDlgFa(text, mtInformation, mbYesNo, this) == mrYes;
}

void TfrmSMSQueueStep::exportUnsent(const SMSQueue& queue)
{
    const QString chosen = getSaveFileNameFa(this, QString(), QString(), QString());
    if (chosen.isEmpty())
        return;
    std::vector<QStringList> rows;
    rows.reserve(size_t(queue.count()));
    for (qsizetype i = 0; i < queue.count(); ++i)
        rows.push_back({queue.at(i).Mobile, queue.at(i).SMS});
    try {
        writeXlsFile(unsentExportFileName(chosen), {QStringLiteral("Mobile"), QStringLiteral("SMS")}, rows);
    } catch (const std::exception& e) {
        showStandardError(QString::fromUtf8(e.what()), this);
    }
}
