#pragma once

#include "messaging/core/DoNotSendList.h"
#include "messaging/core/QueueBuild.h"
#include "messaging/core/SavedTexts.h"

#include <QStringList>
#include <QWidget>

class ActiveTableSource;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class InfoPopup;
class Session;
class RegionalRequestPage;
class SMSQueue;
class StepBar;
class QueueHandOver;
class TableCore;

// The second workflow step: the message text and its recipients in four modes (one number or a
// table, a range, a text per row, a regional request). The first three build the send queue and
// hand it to the queue step.
class TfrmSMSStep final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSMSStep)

public:
    // tables: the data step, whose active table modes 0 and 2 read. queueStep: where a built
    // queue is handed over (the queue step; its run writes the sent-message log row when it
    // starts). session: the regional requests' user and services.
    TfrmSMSStep(const Session& session, const ActiveTableSource& tables, QueueHandOver& queueStep,
                QWidget* parent = nullptr);
    ~TfrmSMSStep() override;

    int Mode() const { return FMode; }
    QPlainTextEdit* getActiveSMSMemo() const;
    QLabel* activeCountLabel() const;

    // Handlers, callable as the controls call them.
    void AdvSmoothStepControl1StepClick(int index);
    void SmoothPopupButtonClick();
    void SMSText1PropertiesChange();
    void SMSSaveBtn1Click();
    void LoadMenus();
    void LoadSavedSMSBtn1Click();
    void DelSavedSMS1Click();
    void pmLoadSMSClick(const QString& text);
    void pmDelSMSClick(const QString& text);
    void cbNumber1Enter();
    void cbNumber1Exit();
    void cbNumColEnter(QComboBox* list);
    void rbSendSMSOneClick();
    void cbRandomClick();
    void rbSMSTableClick();
    void rbStaticSMSClick();
    void moColListPopup();
    void moColListClick(const QString& fieldName);
    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();

    // The field name behind a column list's choice; empty without one.
    static QString chosenField(const QComboBox* list);
    const SavedTexts& savedTexts() const { return FSavedTexts; }

    StepBar* AdvSmoothStepControl1 = nullptr;
    QStackedWidget* cxPageControl1 = nullptr;
    InfoPopup* SmoothPopup = nullptr;
    QLabel* lblInfo = nullptr;

    QPlainTextEdit* SMSText1 = nullptr;
    QPlainTextEdit* SMSText2 = nullptr;
    QPlainTextEdit* SMSText3 = nullptr;
    QLabel* lblCharNum1 = nullptr;
    QLabel* lblCharNum2 = nullptr;
    QLabel* lblCharNum3 = nullptr;

    // Saved-text buttons, pages 0 to 3: save, load, delete (page 1: cxButton6, cxButton15,
    // cxButton7; page 2: cxButton8, cxButton14, cxButton9; page 3: cxButton10, cxButton11, cxButton13).
    QPushButton* SMSSaveBtn1 = nullptr;
    QPushButton* LoadSavedSMSBtn1 = nullptr;
    QPushButton* DelSavedSMS1 = nullptr;
    QPushButton* cxButton6 = nullptr;
    QPushButton* cxButton15 = nullptr;
    QPushButton* cxButton7 = nullptr;
    QPushButton* cxButton8 = nullptr;
    QPushButton* cxButton14 = nullptr;
    QPushButton* cxButton9 = nullptr;
    QPushButton* cxButton10 = nullptr;
    QPushButton* cxButton11 = nullptr;
    QPushButton* cxButton13 = nullptr;
    QMenu* pmLoadSMS = nullptr;
    QMenu* pmDelSMS = nullptr;

    // Mode 0.
    QRadioButton* rbSendSMSOne = nullptr;
    QRadioButton* rbSendSMSFromTable = nullptr;
    QRadioButton* rbSendSMSFromTableTick = nullptr;
    QComboBox* cbNumber1 = nullptr;
    QComboBox* cbNumCol = nullptr;
    QComboBox* cbNumColTick = nullptr;
    QPushButton* cxButton1 = nullptr;   // mode 0's send button
    // Mode 1.
    QLineEdit* edtFromNum = nullptr;
    QLineEdit* edtToNum = nullptr;
    QCheckBox* cbRandom = nullptr;
    QLineEdit* edtRandomNum = nullptr;
    QCheckBox* cbNotSendNotValidNums = nullptr;
    QPushButton* cxButton2 = nullptr;   // mode 1's send button
    // Mode 2.
    QComboBox* cbNumCol2 = nullptr;
    QRadioButton* rbSMSTable = nullptr;
    QComboBox* cbSMSCol = nullptr;
    QRadioButton* rbStaticSMS = nullptr;
    QCheckBox* cbTickSend = nullptr;
    QMenu* moColList = nullptr;
    QPushButton* cxButton3 = nullptr;   // mode 2's send button
    // Mode 3.
    RegionalRequestPage* RegionalPage = nullptr;
    // Opens the do-not-send list (modes 0 to 2 leave its numbers out).
    QPushButton* btnDoNotSend = nullptr;
    void doNotSendClick();
    const DoNotSendList& doNotSendList() const { return FDoNotSend; }

    // The field names behind the column list filled last, position for position.
    QStringList lbNumColName;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPage0();
    QWidget* buildPage1();
    QWidget* buildPage2();
    QWidget* buildPage3(const Session& session);
    QWidget* savedTextButtons(QWidget* page, QPushButton*& save, QPushButton*& load, QPushButton*& del,
                              const char* saveName, const char* loadName, const char* delName);
    QPlainTextEdit* textBox(QWidget* page, const char* name);
    TableCore* activeTableCore() const;
    void refuse(const QString& message, QueueFocus focus);
    // A built queue goes, after the cost review, to the queue step, whose engine starts with it.
    void finish(const QueueBuildResult& result, SMSQueue& queue);
    void handOver(const QueueBuildResult& built, SMSQueue& queue);
    // Rereads the do-not-send list; false (after saying why) when it cannot be read.
    bool readDoNotSend();
    static QString smsListPath();
    static QString numberListPath();

    const ActiveTableSource& FTables;
    QueueHandOver& FQueueStep;
    int FMode = 0;
    SavedTexts FSavedTexts;
    DoNotSendList FDoNotSend;
};
