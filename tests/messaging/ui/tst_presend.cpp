// Before a send, through the windows and against a real operator: the numbers the do-not-send
// list leaves out, the cost shown before the first call, the question when the credit is too
// low, the do-not-send window and the hint beside the count labels.

#include "HesitatingUser.h"
#include "LoopWatch.h"
#include "StepRig.h"

#include "messaging/core/SMSTexts.h"
#include "messaging/ui/CountHint.h"
#include "messaging/ui/DoNotSendWindow.h"
#include "shell/Seams.h"
#include "tests/common/OperatorProcess.h"
#include "widgets/ToggleSwitch.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString User = QStringLiteral("ali");
const QString Pass = QStringLiteral("secret1234");
// A figure of the cost panel still on its way from the operator.
const QString Awaited = QStringLiteral("در حال دریافت ...");

// C1 "Mobile", C2 "Text": rows of number and text, every row ticked.
void Fill(TableCore& t, const QList<QStringList>& rows)
{
    t.InitTable(false);
    t.AddNewCol({}, QStringLiteral("Mobile"), ColumnKind::String, true);
    t.AddNewCol({}, QStringLiteral("Text"), ColumnKind::String, true);
    DataTable* d = t.getDataTable();
    // The table holds a record after InitTable(). It is removed so that the given rows are the
    // only ones and the counts come out right.
    d->Last();
    d->Delete();
    for (const QStringList& row : rows) {
        const RecordId id = d->AppendRecordDirect();
        // The fields are written by record id, with no Edit() or Post(). value() gives an empty
        // string where a row has no second entry, as in the tests that list numbers alone.
        d->FieldByName(QStringLiteral("C1"))->SetStringAt(id, row.value(0));
        d->FieldByName(QStringLiteral("C2"))->SetStringAt(id, row.value(1));
        d->FieldByName(QStringLiteral("SelCol"))->SetBoolAt(id, 1);
    }
}

// Picks a column by its title. The step's enter handler runs first, as when the user goes into the
// list, so that the titles are there to be found. An unknown title gives index -1, which leaves
// nothing chosen.
void Choose(TfrmSMSStep& s, QComboBox* list, const QString& title)
{
    s.cbNumColEnter(list);
    list->setCurrentIndex(list->findText(title));
}

// Clicks a button of the message box open now, as a user who took their time would.
void AnswerOpenQuestion(int buttonBit, bool* asked, QString* text)
{
    // With no box open, asked stays false, and the caller can tell from it that the question did
    // not come.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return;
    *asked = true;
    *text = box->text();
    // The button is found by its caption, the same way HesitatingUser finds it.
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == messageDlgCaption(buttonBit))
            b->click();
    }
}

}   // namespace

class TestPreSend final : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    OperatorProcess FOp;
    // The texts of the messages in the order they came. Tests compare the whole list, so an
    // unexpected message fails them too.
    QStringList FAsked;
    // Answers for the coming messages, taken from the front, one for each message.
    QList<int> FAnswers;

    void answerScripted()
    {
        setMessageDlgResponder([this](const QString& text, int, int buttons) {
            FAsked.append(text);
            if (!FAnswers.isEmpty())
                return FAnswers.takeFirst();
            return buttons == mbOKOnly ? int(mrOk) : int(mrNo);
        });
    }
    // The requests of an operation the operator has received (answered or not).
    int asked(const QString& operation)
    {
        int n = 0;
        for (const QJsonValue& v : FOp.requests())
            n += v.toObject().value(QStringLiteral("body")).toString().contains(operation + QLatin1Char('>'));
        return n;
    }
    int sendCalls() { return asked(QStringLiteral("SendBulkSMS")); }
    // Switched on, before its first call: the user stops it (Yes), declines the Excel offer (No).
    void stopBeforeFirstCall(StepRig& rig)
    {
        FAnswers = {mrYes, mrNo};
        QTest::mouseClick(rig.QueueStep->EngStatus, Qt::LeftButton);
        QCOMPARE(rig.QueueStep->engine().state(), SendEngine::State::Idle);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        setAppDir(FDir.path());
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        answerScripted();
    }
    void init()
    {
        FAsked.clear();
        FAnswers.clear();
        QVERIFY(FOp.reset());
        QVERIFY(FOp.setAccountFields({{"user", User},
                                      {"password", Pass},
                                      {"credit", 1000000},
                                      {"active", true},
                                      {"farsi_price", 120},
                                      {"english_price", 100}}));
        QFile::remove(DoNotSendList::defaultPath());
        QFile::remove(SentLog::defaultPath());
    }
    void cleanupTestCase()
    {
        setMessageDlgResponder({});
        setFileDialogResponder({});
        setAppDir({});
    }

    // Per-row texts of both kinds with a number on the list: the panel's figures before the first
    // call, the listed number left out.
    void costPanelBeforeFirstCall()
    {
        DoNotSendList list;
        list.add(u"09125555555");
        TableCore t;
        Fill(t, {{"09121111111", QString(70, QChar(0x0633))},
                 {"09122222222", QString(71, QChar(0x0633))},
                 {"+98 912 555 5555", "listed"},
                 {"09123333333", QString(160, QLatin1Char('a'))},
                 {"09124444444", QString(161, QLatin1Char('a'))}});
        StepRig rig({}, FixedCredentials(User, Pass));
        rig.Table = &t;
        TfrmSMSStep& s = *rig.SMSStep;
        s.AdvSmoothStepControl1StepClick(2);
        s.SmoothPopupButtonClick();
        Choose(s, s.cbNumCol2, "Mobile");
        s.rbSMSTable->click();
        Choose(s, s.cbSMSCol, "Text");
        s.cxButton3->click();
        QVERIFY(rig.reviewed());

        const CostPanel& p = *rig.QueueStep->costPanel;
        QCOMPARE(p.lblRecipients->text(), QStringLiteral("4"));
        QCOMPARE(p.lblParts->text(), QStringLiteral("1 پیامک : 2 ردیف ، 2 پیامک : 2 ردیف"));
        QCOMPARE(p.lblTotalParts->text(), QStringLiteral("6"));
        QCOMPARE(p.lblPartPrice->text(), QStringLiteral("فارسی 120 تومان ، انگلیسی 100 تومان"));
        QCOMPARE(p.lblTotalCost->text(), QStringLiteral("660 تومان"));
        QCOMPARE(p.lblCredit->text(), QStringLiteral("1,000,000 تومان"));
        QCOMPARE(p.lblCreditAfter->text(), QStringLiteral("999,340 تومان"));
        QCOMPARE(p.lblLeftOut->text(), QStringLiteral("1"));
        QVERIFY(FAsked.isEmpty());
        QCOMPARE(rig.QueueStep->vtSMSQueue().count(), 4);
        QVERIFY(!rig.QueueStep->vtSMSQueue().mobiles().contains(QStringLiteral("+98 912 555 5555")));
        QVERIFY(rig.QueueStep->EngStatus->state());
        QCOMPARE(rig.Slides->currentIndex(), 2);
        // The log row comes when the run really starts, not during the start wait.
        QCOMPARE(rig.Log.rowCount(), 0);
        QCOMPARE(sendCalls(), 0);
        stopBeforeFirstCall(rig);
    }

    // Mode 0 with one Persian text to a range with a listed number.
    void costOfOneTextAndARange()
    {
        DoNotSendList list;
        list.add(u"09120000002");
        StepRig rig({}, FixedCredentials(User, Pass));
        TfrmSMSStep& s = *rig.SMSStep;
        s.AdvSmoothStepControl1StepClick(1);
        s.SmoothPopupButtonClick();
        s.SMSText2->setPlainText(QStringLiteral("سلام"));
        s.edtFromNum->setText(QStringLiteral("9120000001"));
        s.edtToNum->setText(QStringLiteral("9120000003"));
        s.cxButton2->click();
        QVERIFY(rig.reviewed());
        const CostPanel& p = *rig.QueueStep->costPanel;
        QCOMPARE(rig.QueueStep->vtSMSQueue().mobiles(), (QStringList{"09120000001", "09120000003"}));
        QCOMPARE(p.lblParts->text(), QStringLiteral("1"));
        QCOMPARE(p.lblPartPrice->text(), QStringLiteral("فارسی 120 تومان"));
        QCOMPARE(p.lblTotalCost->text(), QStringLiteral("240 تومان"));
        QCOMPARE(p.lblLeftOut->text(), QStringLiteral("1"));
        stopBeforeFirstCall(rig);
    }

    // The credit pays for 2 of 3 messages. The question is left open for a while and answered
    // No: nothing is sent or logged, the queue stays, the message step comes back.
    void creditTooLowNo()
    {
        QVERIFY(FOp.setAccountFields({{"user", User}, {"credit", 250}}));
        TableCore t;
        Fill(t, {{"09121111111"}, {"09122222222"}, {"09123333333"}});
        StepRig rig({}, FixedCredentials(User, Pass));
        rig.Table = &t;
        rig.Window.show();
        TfrmSMSStep& s = *rig.SMSStep;
        s.SMSText1->setPlainText(QStringLiteral("سلام"));
        s.rbSendSMSFromTableTick->click();
        Choose(s, s.cbNumColTick, "Mobile");

        setMessageDlgResponder({});
        bool asked = false;
        QString question;
        bool panelShownWhileAsking = false;
        QTimer::singleShot(1500, this, [&] {
            panelShownWhileAsking = rig.Slides->currentIndex() == 2
                                    && rig.QueueStep->costPanel->lblCreditAfter->text() == QStringLiteral("-110 تومان");
            AnswerOpenQuestion(mbNo, &asked, &question);
        });
        s.cxButton1->click();
        QVERIFY(rig.reviewed());
        answerScripted();

        QVERIFY(asked);
        QVERIFY(panelShownWhileAsking);
        QCOMPARE(question,
                 QStringLiteral("هزینه ارسال این صف ( 360 تومان ) از اعتبار شما ( 250 تومان ) بیشتر است و "
                                "اعتبار شما فقط برای ارسال به 2 گیرنده از 3 گیرنده کافی است ، آیا ارسال آغاز شود ؟"));
        QCOMPARE(rig.QueueStep->vtSMSQueue().count(), 3);
        QCOMPARE(rig.QueueStep->SendType(), 1);
        QCOMPARE(rig.Slides->currentIndex(), 1);
        QCOMPARE(rig.StepControl->activeStep(), 1);
        QVERIFY(rig.StepControl->isEnabled());
        QVERIFY(!rig.QueueStep->EngStatus->state());
        QVERIFY(!rig.QueueStep->Timer->isActive());
        QCOMPARE(rig.Log.rowCount(), 0);
        QTest::qWait(1500);
        QCOMPARE(sendCalls(), 0);
    }

    // Yes: the run starts; the operator refuses the batch it cannot charge, the queue keeps it.
    void creditTooLowYes()
    {
        QVERIFY(FOp.setAccountFields({{"user", User}, {"credit", 100}}));
        StepRig rig({}, FixedCredentials(User, Pass));
        TfrmSMSStep& s = *rig.SMSStep;
        s.SMSText1->setPlainText(QStringLiteral("سلام"));
        s.cbNumber1->setEditText(QStringLiteral("09121111111"));
        FAnswers = {mrYes};
        s.cxButton1->click();
        QVERIFY(rig.reviewed());
        QCOMPARE(FAsked.size(), 1);
        QVERIFY(FAsked[0].contains(QStringLiteral("فقط برای ارسال به 0 گیرنده از 1 گیرنده")));
        QVERIFY(rig.QueueStep->EngStatus->state());
        QTRY_COMPARE_WITH_TIMEOUT(rig.QueueStep->engine().state(), SendEngine::State::Idle, 10000);
        QCOMPARE(rig.Log.queryCounts(), QList<qint64>{1});
        QCOMPARE(sendCalls(), 1);
        QCOMPARE(FAsked.mid(1), (QStringList{SMSTexts::msgNoCredit(), SMSTexts::msgSaveUnsentToExcel()}));
        QCOMPARE(rig.QueueStep->vtSMSQueue().mobiles(), QStringList{"09121111111"});
    }

    // The one number typed is on the list: nothing is queued, logged or started, and the user is
    // told so rather than that everything was sent.
    void everyNumberListed()
    {
        DoNotSendList list;
        list.add(u"09121111111");
        StepRig rig({}, FixedCredentials(User, Pass));
        TfrmSMSStep& s = *rig.SMSStep;
        s.SMSText1->setPlainText(QStringLiteral("hi"));
        // The same number as on the list in another form, so the match must not depend on how it
        // was typed.
        s.cbNumber1->setEditText(QStringLiteral("+98 912 111 1111"));
        s.cxButton1->click();
        QCOMPARE(FAsked, QStringList{allLeftOutText(1)});
        QVERIFY(rig.QueueStep->vtSMSQueue().isEmpty());
        QVERIFY(!rig.QueueStep->EngStatus->state());
        // The run was not started, so no row may stand in the log and the message step stays in
        // front.
        QCOMPARE(rig.Log.rowCount(), 0);
        QCOMPARE(rig.Slides->currentIndex(), 1);
    }

    // Without the account's figures (the operator is not there) the send goes on as before.
    void figuresUnknownAskNothing()
    {
        StepRig rig({}, FixedCredentials(User, QStringLiteral("wrong password")));
        TfrmSMSStep& s = *rig.SMSStep;
        s.SMSText1->setPlainText(QStringLiteral("hi"));
        s.cbNumber1->setEditText(QStringLiteral("09121111111"));
        s.cxButton1->click();
        QVERIFY(rig.reviewed());
        QVERIFY(FAsked.isEmpty());
        QCOMPARE(rig.QueueStep->costPanel->lblTotalCost->text(), QStringLiteral("نامعلوم"));
        // The refusal's code is no credit.
        QCOMPARE(rig.QueueStep->costPanel->lblCredit->text(), QStringLiteral("نامعلوم"));
        QCOMPARE(rig.QueueStep->costPanel->lblParts->text(), QStringLiteral("1"));
        QVERIFY(rig.QueueStep->EngStatus->state());
        stopBeforeFirstCall(rig);
    }

    // 3 s of latency on every call. The send button returns at once; the queue step shows what
    // the queue itself tells and that the figures are on their way; both calls are under way
    // together; the window's own event loop keeps turning (no wait shuts the user's input out)
    // until the figures are in and the run starts.
    void windowAnswersWhileFiguresCome()
    {
        QVERIFY(!FOp.setSwitches({{"latency_ms", 3000}}).isEmpty());
        StepRig rig({}, FixedCredentials(User, Pass));
        rig.Window.show();
        TfrmSMSStep& s = *rig.SMSStep;
        const CostPanel& p = *rig.QueueStep->costPanel;
        s.SMSText1->setPlainText(QStringLiteral("سلام"));
        s.cbNumber1->setEditText(QStringLiteral("09121111111"));

        LoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        s.cxButton1->click();
        const qint64 clickMs = clock.elapsed();
        QVERIFY2(clickMs < 1000, qPrintable(QString::number(clickMs)));
        QCOMPARE(rig.Slides->currentIndex(), 2);
        QCOMPARE(p.lblRecipients->text(), QStringLiteral("1"));
        QCOMPARE(p.lblTotalParts->text(), QStringLiteral("1"));
        for (const QLabel* figure : {p.lblPartPrice, p.lblTotalCost, p.lblCredit, p.lblCreditAfter})
            QCOMPARE(figure->text(), Awaited);
        auto* fetching = p.findChild<QLabel*>(QStringLiteral("lblFetching"));
        auto* cancel = p.findChild<QPushButton*>(QStringLiteral("btnCancelReview"));
        QVERIFY(fetching && fetching->isVisible());
        QVERIFY(cancel && cancel->isVisible() && cancel->isEnabled());
        QVERIFY(!rig.QueueStep->EngStatus->isEnabled());   // the switch waits for the review

        // Both calls reached the operator before either was answered.
        QTRY_VERIFY_WITH_TIMEOUT(asked("GetRemainingCredit") == 1 && asked("GetUserInfo") == 1, 2500);
        QCOMPARE(p.lblCredit->text(), Awaited);

        QVERIFY(rig.reviewed());
        QVERIFY2(watch.longestHeldMs() < 1000, qPrintable(QString::number(watch.longestHeldMs())));
        QCOMPARE(p.lblCredit->text(), QStringLiteral("1,000,000 تومان"));
        QCOMPARE(p.lblTotalCost->text(), QStringLiteral("120 تومان"));
        QVERIFY(!fetching->isVisible() && !cancel->isVisible());
        QVERIFY(FAsked.isEmpty());
        QVERIFY(rig.QueueStep->EngStatus->state());
        stopBeforeFirstCall(rig);
    }

    // Only GetUserInfo is slow: the credit shows while the prices are still awaited. A second send
    // in the same session reads the credit again (it changed) but not the prices.
    void figuresAsTheyComePricesOncePerSession()
    {
        QVERIFY(!FOp.setSwitches({{"latency_ms", 2000}, {"latency_op", "GetUserInfo"}}).isEmpty());
        TableCore t;
        Fill(t, {{"09121111111"}, {"09122222222"}, {"09123333333"}});
        StepRig rig({}, FixedCredentials(User, Pass));
        rig.Table = &t;
        TfrmSMSStep& s = *rig.SMSStep;
        const CostPanel& p = *rig.QueueStep->costPanel;
        s.SMSText1->setPlainText(QStringLiteral("سلام"));
        s.rbSendSMSFromTableTick->click();
        Choose(s, s.cbNumColTick, "Mobile");
        s.cxButton1->click();
        QTRY_COMPARE(p.lblCredit->text(), QStringLiteral("1,000,000 تومان"));
        QCOMPARE(p.lblPartPrice->text(), Awaited);
        QCOMPARE(p.lblCreditAfter->text(), Awaited);
        QVERIFY(rig.reviewed());
        QCOMPARE(p.lblPartPrice->text(), QStringLiteral("فارسی 120 تومان"));
        QCOMPARE(p.lblCreditAfter->text(), QStringLiteral("999,640 تومان"));
        stopBeforeFirstCall(rig);

        QVERIFY(FOp.setAccountFields({{"user", User}, {"credit", 250}}));
        FAsked.clear();
        FAnswers = {mrNo};
        s.cxButton1->click();
        QVERIFY(rig.reviewed(1500));
        QCOMPARE(asked("GetUserInfo"), 1);
        QCOMPARE(asked("GetRemainingCredit"), 2);
        QCOMPARE(p.lblCredit->text(), QStringLiteral("250 تومان"));
        QCOMPARE(p.lblCreditAfter->text(), QStringLiteral("-110 تومان"));
        QCOMPARE(FAsked.size(), 1);
        QVERIFY(FAsked[0].contains(QStringLiteral("( 250 تومان )")));
        QVERIFY(!rig.QueueStep->EngStatus->state());
    }

    // The operator does not answer: the user cancels without waiting for a time-out. Nothing is
    // started, asked or sent; the queue waits unsent in the queue step and the message step is back.
    void cancelWhileTheLinkIsDead()
    {
        QVERIFY(!FOp.setSwitches({{"latency_ms", 10000}}).isEmpty());
        StepRig rig({}, FixedCredentials(User, Pass));
        rig.Window.show();
        TfrmSMSStep& s = *rig.SMSStep;
        const CostPanel& p = *rig.QueueStep->costPanel;
        s.SMSText1->setPlainText(QStringLiteral("سلام"));
        s.cbNumber1->setEditText(QStringLiteral("09121111111"));
        s.cxButton1->click();
        QTRY_VERIFY_WITH_TIMEOUT(asked("GetRemainingCredit") == 1 && asked("GetUserInfo") == 1, 2500);
        auto* cancel = p.findChild<QPushButton*>(QStringLiteral("btnCancelReview"));
        QVERIFY(cancel && cancel->isVisible());
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(rig.Slides->currentIndex(), 1);
        QVERIFY(!cancel->isVisible());
        QCOMPARE(p.lblCredit->text(), QStringLiteral("نامعلوم"));
        QVERIFY(rig.QueueStep->EngStatus->isEnabled());
        QVERIFY(!rig.QueueStep->EngStatus->state());
        QCOMPARE(rig.QueueStep->vtSMSQueue().mobiles(), QStringList{"09121111111"});
        QTest::qWait(1500);
        QVERIFY(FAsked.isEmpty());
        QCOMPARE(sendCalls(), 0);
        QCOMPARE(rig.Log.rowCount(), 0);
    }

    // A second click while the first queue's figures are on their way replaces that review; a
    // question the user has open meanwhile (here another message, left open for 4 s) is answered
    // before the credit question opens over it, although the figures came while it was open. The
    // credit question, left open for a second, is answered No: nothing at all is started or sent,
    // and the second queue waits in the queue step.
    void secondClickAndAnOpenQuestion()
    {
        QVERIFY(FOp.setAccountFields({{"user", User}, {"credit", 250}}));
        QVERIFY(!FOp.setSwitches({{"latency_ms", 1500}}).isEmpty());
        TableCore t;
        Fill(t, {{"09122222222"}, {"09123333333"}, {"09124444444"}});
        StepRig rig({}, FixedCredentials(User, Pass));
        rig.Table = &t;
        rig.Window.show();
        TfrmSMSStep& s = *rig.SMSStep;
        const CostPanel& p = *rig.QueueStep->costPanel;
        const QString other = QStringLiteral("پیغام دیگری که کاربر هنوز پاسخ نداده است");

        setMessageDlgResponder({});
        QString creditWhenOtherAnswered;
        HesitatingUser user([&](const QString& text) {
            if (text == other)
                return HesitatingUser::Answer{mbOK, 4000};
            return HesitatingUser::Answer{mbNo, 1000};
        });
        user.BeforeAnswer = [&](const QString& text) {
            if (text == other)
                creditWhenOtherAnswered = p.lblCredit->text();
        };

        s.SMSText1->setPlainText(QStringLiteral("سلام"));
        s.cbNumber1->setEditText(QStringLiteral("09121111111"));
        s.cxButton1->click();   // one number: within the credit, it would start at once
        QTest::qWait(100);
        s.rbSendSMSFromTableTick->click();
        Choose(s, s.cbNumColTick, "Mobile");
        s.cxButton1->click();   // three numbers: 360 toman against 250
        QTimer::singleShot(200, this, [&] { MessageDlgFa(other, mtInformation, mbOKOnly, &rig.Window); });
        QVERIFY(rig.reviewed(12000));
        answerScripted();

        QCOMPARE(creditWhenOtherAnswered, QStringLiteral("250 تومان"));
        QCOMPARE(user.Seen.size(), 2);
        QCOMPARE(user.Seen[0], other);
        QVERIFY(user.Seen[1].contains(QStringLiteral("فقط برای ارسال به 2 گیرنده از 3 گیرنده")));
        QCOMPARE(asked("GetRemainingCredit"), 2);
        QCOMPARE(rig.Slides->currentIndex(), 1);
        QCOMPARE(rig.QueueStep->vtSMSQueue().mobiles(), (QStringList{"09122222222", "09123333333", "09124444444"}));
        QVERIFY(!rig.QueueStep->EngStatus->state());
        QTest::qWait(1500);
        QCOMPARE(sendCalls(), 0);
        QCOMPARE(rig.Log.rowCount(), 0);
    }

    void doNotSendWindow()
    {
        TableCore t;
        // A number in Persian digits, a word and a number with +98: the import must bring the
        // first and last to one form and count the word as no mobile number.
        Fill(t, {{"۰۹۱۲۱۱۱۱۱۱۱"}, {"Sara"}, {"+989122222222"}});
        StepRig rig;
        rig.Table = &t;
        DoNotSendList list;
        DoNotSendWindow w(list, rig, nullptr);
        w.show();
        QCOMPARE(w.cbColumn->currentText(), QStringLiteral("Mobile"));

        w.edtNumber->setText(QStringLiteral("0912 333 3333"));
        w.btnAdd->click();
        // The number just added, in another form, so it is reported as already listed.
        w.edtNumber->setText(QStringLiteral("+98 912 333 3333"));
        w.btnAdd->click();
        w.edtNumber->setText(QStringLiteral("12345"));
        w.btnAdd->click();
        QCOMPARE(FAsked, (QStringList{QStringLiteral("این شماره از قبل در فهرست عدم ارسال است ."),
                                      QStringLiteral("شماره وارد شده شماره موبایل نیست .")}));
        QCOMPARE(w.lstNumbers->model()->rowCount(), 1);

        FAsked.clear();
        w.btnImportColumn->click();
        // The number typed above is not in the table, so nothing counts as already listed. The
        // list now holds three.
        QCOMPARE(FAsked, QStringList{QStringLiteral("2 شماره به فهرست افزوده شد .\nاز قبل در فهرست : 0\n"
                                                    "شماره موبایل نیست : 1")});
        const QString file = FDir.filePath(QStringLiteral("list.txt"));
        {
            // The inner block closes the file, so its text is written out before the import reads
            // it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("09124444444\n09121111111\n");
        }
        setFileDialogResponder([&](FileDialogKind kind, const QString&, const QString&) {
            return kind == FileDialogKind::Open ? file : FDir.filePath(QStringLiteral("out.txt"));
        });
        w.btnImportFile->click();
        // The file brings one new number and one the column import had added, so three become
        // four.
        QCOMPARE(w.lblCount->text(), QStringLiteral("تعداد شماره ها : 4"));

        w.edtSearch->setText(QStringLiteral("۲۲"));
        // The search need not take effect at once, so this waits. Persian digits have to find
        // 09122222222; none of the other three numbers has two 2s in a row.
        QTRY_COMPARE(w.lstNumbers->model()->rowCount(), 1);
        QCOMPARE(w.lstNumbers->model()->index(0, 0).data().toString(), QStringLiteral("09122222222"));
        w.lstNumbers->selectionModel()->select(w.lstNumbers->model()->index(0, 0), QItemSelectionModel::Select);
        FAnswers = {mrYes};
        w.btnRemove->click();
        // The search is still set, so the view is empty although three numbers remain.
        QCOMPARE(w.lstNumbers->model()->rowCount(), 0);
        w.edtSearch->clear();
        // Applies the cleared search directly instead of waiting for it.
        w.showMatching();
        QCOMPARE(w.lstNumbers->model()->rowCount(), 3);

        w.btnExport->click();
        setFileDialogResponder({});
        QFile out(FDir.filePath(QStringLiteral("out.txt")));
        QVERIFY(out.open(QIODevice::ReadOnly));
        // The export is sorted and in plain form, whatever order and form the numbers came in.
        QCOMPARE(out.readAll(), QByteArray("09121111111\r\n09123333333\r\n09124444444\r\n"));

        // The message step reads what the window changed on its next send.
        s_nextSendLeavesOut(rig);
    }

    // The hint beside the labels: characters left at 70/71 and 160/161, and the first character
    // that put a Latin text under the 70-character rule, selected on request.
    void countHint()
    {
        StepRig rig;
        TfrmSMSStep& s = *rig.SMSStep;
        auto* hint = s.findChild<CountHint*>(QStringLiteral("SMSText1Hint"));
        QVERIFY(hint);
        QCOMPARE(hint->text(), QString());
        // The 70 letters fill the part exactly. The hint names the first wide character and counts
        // the 69 others.
        s.SMSText1->setPlainText(QString(70, QChar(0x0633)));
        QCOMPARE(hint->text(), QStringLiteral("0 کاراکتر دیگر تا پیامک بعدی ، قاعده 70 کاراکتری به خاطر «س» و 69 "
                                              "کاراکتر دیگر <a href=\"#first\">نمایش</a>"));
        s.SMSText1->setPlainText(QString(71, QChar(0x0633)));
        QVERIFY(hint->text().startsWith(QStringLiteral("55 کاراکتر دیگر تا پیامک بعدی ، ")));
        s.SMSText1->setPlainText(QString(160, QLatin1Char('a')));
        QCOMPARE(hint->text(), QStringLiteral("0 کاراکتر دیگر تا پیامک بعدی"));
        s.SMSText1->setPlainText(QString(161, QLatin1Char('a')));
        QCOMPARE(hint->text(), QStringLiteral("145 کاراکتر دیگر تا پیامک بعدی"));
        // The count label keeps its own text beside it.
        QCOMPARE(s.lblCharNum1->text(), QStringLiteral("تعداد کاراکترها 161 و تعداد پیامک ها 2 عدد"));

        // The text has 35 characters, but the line break counts as two, so 70 - 36 = 34 are left.
        s.SMSText1->setPlainText(QStringLiteral("Dear Sara,\nyour code is 42 \u2013 thanks"));
        QCOMPARE(hint->text(), QStringLiteral("34 کاراکتر دیگر تا پیامک بعدی ، قاعده 70 کاراکتری به خاطر «\u2013» "
                                              "<a href=\"#first\">نمایش</a>"));
        // Stands in for a click on the link in the hint.
        emit hint->linkActivated(QStringLiteral("#first"));
        QCOMPARE(s.SMSText1->textCursor().selectedText(), QStringLiteral("\u2013"));
        // In the editor the line break is one position, so the dash is at 27: 10 characters, the
        // break, then 16 more.
        QCOMPARE(s.SMSText1->textCursor().selectionStart(), 27);

        s.SMSText1->setPlainText(QStringLiteral("a\u200cb"));
        // U+200C has no visible shape, so the hint gives its code instead of the character.
        QVERIFY(hint->text().contains(QStringLiteral("«U+200C»")));
        auto* hint3 = s.findChild<CountHint*>(QStringLiteral("SMSText3Hint"));
        auto* hint4 = s.findChild<CountHint*>(QStringLiteral("SMSText4Hint"));
        QVERIFY(hint3 && hint4 && s.findChild<CountHint*>(QStringLiteral("SMSText2Hint")));
        QCOMPARE(hint3->text(), QString());
    }

    // Pictures at the size of a 1366x768 screen, when a folder is given.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("VELMORA_SCREENSHOTS not set");
        QVERIFY(FOp.setAccountFields({{"user", User}, {"credit", 5000}}));
        TableCore t;
        QList<QStringList> rows;
        for (int i = 0; i < 40; ++i)
            rows.append({QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')),
                         i % 4 == 0 ? QString(90, QChar(0x0645)) : QStringLiteral("سلام %1").arg(i)});
        Fill(t, rows);
        StepRig rig({}, FixedCredentials(User, Pass));
        rig.Table = &t;
        rig.Window.resize(1366, 740);
        rig.Window.show();
        TfrmSMSStep& s = *rig.SMSStep;
        s.SMSText1->setPlainText(QStringLiteral("Your order #1234 is ready \u2013 thank you!"));
        QTest::qWait(100);
        rig.Window.grab().save(dir + QStringLiteral("/presend-hint.png"));

        s.AdvSmoothStepControl1StepClick(2);
        s.SmoothPopupButtonClick();
        Choose(s, s.cbNumCol2, "Mobile");
        s.rbSMSTable->click();
        Choose(s, s.cbSMSCol, "Text");
        setMessageDlgResponder({});
        QTimer::singleShot(800, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (box)
                box->grab().save(dir + QStringLiteral("/presend-question.png"));
            rig.Window.grab().save(dir + QStringLiteral("/presend-costpanel.png"));
            bool asked = false;
            QString text;
            AnswerOpenQuestion(mbNo, &asked, &text);
        });
        s.cxButton3->click();
        QVERIFY(rig.reviewed());
        answerScripted();

        DoNotSendList list;
        list.addAll({"09120000001", "09120000005", "09351234567"});
        DoNotSendWindow w(list, rig, &rig.Window);
        w.show();
        QTest::qWait(100);
        w.grab().save(dir + QStringLiteral("/presend-donotsend.png"));
    }

private:
    void s_nextSendLeavesOut(StepRig& rig)
    {
        TfrmSMSStep& s = *rig.SMSStep;
        s.SMSText1->setPlainText(QStringLiteral("hi"));
        s.rbSendSMSFromTable->click();
        Choose(s, s.cbNumCol, "Mobile");
        FAsked.clear();
        s.cxButton1->click();
        QVERIFY(rig.reviewed());
        QCOMPARE(rig.QueueStep->vtSMSQueue().mobiles(), QStringList{"+989122222222"});
        QCOMPARE(rig.QueueStep->costPanel->lblLeftOut->text(), QStringLiteral("1"));
        stopBeforeFirstCall(rig);
    }
};

QTEST_MAIN(TestPreSend)
#include "tst_presend.moc"
