#include "StepRig.h"

#include "messaging/core/SMSTexts.h"
#include "messaging/ui/RegionalPage.h"
#include "messaging/ui/SMSStepTexts.h"
#include "shell/Seams.h"
#include "tables/core/XlsReader.h"
#include "tests/common/TableFixture.h"
#include "widgets/CapacityBar.h"
#include "widgets/InfoPopup.h"
#include "widgets/RoundGauge.h"
#include "widgets/ToggleSwitch.h"

#include "messaging/ui/SMSTextBox.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <QTextDocument>
#include <QTimer>

namespace {

// One message box as the responder saw it; Kind and Buttons hold the dialog constants as plain
// ints, so comparisons cast, as in int(mtWarning).
struct Asked
{
    QString Text;
    int Kind = 0;
    int Buttons = 0;
};

// C1 "Mobile", C2 "Name" (text), C3 "Amount" (number), C4 "Paid" (yes/no); rows of
// mobile, name, amount, ticked.
void Fill(TableCore& t, const QList<QStringList>& rows)
{
    t.InitTable(false);
    t.AddNewCol({}, QStringLiteral("Mobile"), ColumnKind::String, true);
    t.AddNewCol({}, QStringLiteral("Name"), ColumnKind::String, true);
    t.AddNewCol({}, QStringLiteral("Amount"), ColumnKind::Float, true);
    t.AddNewCol({}, QStringLiteral("Paid"), ColumnKind::Boolean, true);
    DataTable* d = t.getDataTable();
    putRows(*d, {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")}, rows);
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].value(3) == QLatin1String("x"))
            t.toggleTick(d->recordId(i + 1));   // record ids count from 1
    }
}

// Each row covers a different path: Sara is plain and ticked, Ali's number has spaces around it
// and no tick, Reza's eight-digit number is ticked but must not reach the queue, and Mina has an
// empty amount. The expected lists in handOver_data depend on these values.
const QList<QStringList> People = {
    {"09121111111", "Sara", "1200", "x"},
    {" 09122222222 ", "Ali", "2.5", ""},
    {"12345678", "Reza", "7", "x"},
    {"09124444444", "Mina", "", "x"},
};

// Picks a column the way a user does. Entering the list refills it and drops the current choice,
// so the enter handler has to run before the index is set. A title that is not in the list gives
// index -1, which means no choice.
void Choose(TfrmSMSStep& s, QComboBox* list, const QString& title)
{
    s.cbNumColEnter(list);
    list->setCurrentIndex(list->findText(title));
}

}   // namespace

class TestSMSStep final : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    // Questions in the order they were asked. init empties the list, and modeChecks also clears it
    // between its cases.
    QList<Asked> FAsked;
    // Answers for the coming questions, used up from the front. Once it is empty the responder
    // falls back to its defaults.
    QList<int> FAnswers;

    QStringList askedTexts() const
    {
        QStringList t;
        for (const Asked& a : FAsked)
            t << a.Text;
        return t;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Points the application folder at the temporary directory before a rig exists, so saved
        // texts, number history and the sent log are written there and not among the user's own
        // files.
        setAppDir(FDir.path());
        setMessageDlgResponder([this](const QString& text, int kind, int buttons) {
            FAsked.append({text, kind, buttons});
            // Without a prepared answer, an OK-only box gets OK and any other gets No, so a test
            // must ask for Yes explicitly. The int casts give all the return statements the same
            // type, which the lambda's deduced return type requires.
            if (!FAnswers.isEmpty())
                return FAnswers.takeFirst();
            return buttons == mbOKOnly ? int(mrOk) : int(mrNo);
        });
    }
    void init()
    {
        FAsked.clear();
        FAnswers.clear();
        // Removes what an earlier test may have written, since a new rig reads such files back.
        // remove() only returns false when the file is not there, so the first run needs no
        // special case.
        QFile::remove(SentLog::defaultPath());
        QFile::remove(AppDir() + QStringLiteral("SMSList.dat"));
        QFile::remove(AppDir() + QStringLiteral("NumberList.txt"));
    }
    void cleanupTestCase()
    {
        // The responder captures this object, so it is taken out before the object is destroyed.
        setMessageDlgResponder({});
        setAppDir({});
    }

    void startState()
    {
        StepRig rig;
        TfrmSMSStep& s = *rig.SMSStep;
        QCOMPARE(s.AdvSmoothStepControl1->count(), 4);
        QCOMPARE(s.AdvSmoothStepControl1->step(2).Caption, QStringLiteral("ارسال هوشمند"));
        QCOMPARE(s.AdvSmoothStepControl1->step(2).Description, QStringLiteral("متغییر متن با پیامک ارسال"));
        QCOMPARE(s.cxPageControl1->currentIndex(), 0);
        QCOMPARE(s.getActiveSMSMemo(), s.SMSText1);
        // Only the label of the starting mode shows zeros; the others still hold their X captions.
        // These design-time captions write the word for characters with a space inside, while the
        // counted texts in modesAndCounting do not, so the two spellings are not interchangeable
        // in the comparisons.
        QCOMPARE(s.lblCharNum1->text(), QStringLiteral("تعداد کاراکتر ها 0 و تعداد پیامک ها 0 عدد"));
        QCOMPARE(s.lblCharNum2->text(), QStringLiteral("تعداد کاراکتر ها X و تعداد پیامک ها X عدد"));
        QCOMPARE(s.RegionalPage->lblCharNum4->text(), QStringLiteral("تعداد کاراکتر ها X و تعداد پیامک ها X عدد"));
        QVERIFY(s.rbSendSMSOne->isChecked());
        QVERIFY(s.cbNumber1->isEnabled());
        QVERIFY(!s.cbNumCol->isEnabled());
        QVERIFY(!s.cbNumColTick->isEnabled());
        QVERIFY(!s.cbRandom->isChecked());
        QVERIFY(!s.edtRandomNum->isEnabled());
        QVERIFY(s.cbNotSendNotValidNums->isChecked());
        QVERIFY(s.rbStaticSMS->isChecked());
        QVERIFY(!s.cbSMSCol->isEnabled());
        QVERIFY(s.SMSText3->isEnabled());
        QVERIFY(!s.cbTickSend->isChecked());
        QCOMPARE(s.SMSSaveBtn1->text(), QStringLiteral("ذخیره این متن"));
        QCOMPARE(s.cxButton11->text(), QStringLiteral("متن های ذخیره شده"));
        QCOMPARE(s.cxButton9->text(), QStringLiteral("حذف متن های ذخیره شده"));

        TfrmSMSQueueStep& q = *rig.QueueStep;
        QVERIFY(!q.EngStatus->state());
        QCOMPARE(q.EngStatus->caption(), QStringLiteral("غیر فعال"));
        QCOMPARE(q.EngStatus->onCaption(), QStringLiteral("فعال"));
        QCOMPARE(q.lblMobile->text(), QStringLiteral("XXXXXXXXXX"));
        QVERIFY(q.moSMS->isReadOnly());
        QVERIFY(!q.Timer->isActive());
        QCOMPARE(q.Timer->interval(), 1000);
        QCOMPARE(q.SMSSpeed->minimum(), 0.0);
        QCOMPARE(q.SMSSpeed->maximum(), 200.0);
        QCOMPARE(q.SMSSpeed->dialText(), QStringLiteral("NORVIK"));
        QCOMPARE(q.SMSSpeed->bands().size(), 2);
        QCOMPARE(q.SMSSpeed->bands()[0].From, 120.0);
        QCOMPARE(q.SMSSpeed->bands()[1].To, 200.0);
        // The gauge shows its value with two decimals, so 144 reads "144.00".
        q.SMSSpeed->setValue(144);
        QCOMPARE(q.SMSSpeed->valueText(), QStringLiteral("144.00"));
        // The free part is worked out by the bar: 200 in total less 80 sent leaves 120.
        q.SMSProgress->setTotalCapacity(200);
        q.SMSProgress->setItemValue(80);
        QCOMPARE(q.SMSProgress->capacityText(), QStringLiteral("200 تعداد پیامکها"));
        QCOMPARE(q.SMSProgress->legendText(), QStringLiteral("80 عدد"));
        QCOMPARE(q.SMSProgress->freeText(), QStringLiteral("120 عدد"));
        QCOMPARE(q.SMSProgress->itemDescription(), QStringLiteral("ارسال شده"));
        QCOMPARE(q.SMSProgress->freeDescription(), QStringLiteral("باقیمانده"));
    }

    // Each mode's help shows its whole text, on the screen, with its button below it.
    void modeHelpFitsItsText()
    {
        StepRig rig;
        TfrmSMSStep& s = *rig.SMSStep;
        rig.Window.show();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        for (int mode : {1, 2, 0, 3, 2}) {
            s.AdvSmoothStepControl1StepClick(mode);
            QVERIFY(QTest::qWaitForWindowExposed(s.SmoothPopup));
            s.SmoothPopup->layout()->activate();
            QLabel* info = s.SmoothPopup->infoLabel();
            QVERIFY2(info->height() >= info->heightForWidth(info->width()),
                     qPrintable(QStringLiteral("mode %1: %2 of %3 pixels")
                                    .arg(mode)
                                    .arg(info->height())
                                    .arg(info->heightForWidth(info->width()))));
            QVERIFY(screen.contains(s.SmoothPopup->frameGeometry()));
            QVERIFY(s.SmoothPopup->button()->geometry().top() >= info->geometry().bottom());
        }
    }

    void modesAndCounting()
    {
        StepRig rig;
        TfrmSMSStep& s = *rig.SMSStep;
        rig.Window.show();
        // Types through key events into the shown window, so the count is checked on real editing
        // and not just on setPlainText.
        QTest::keyClicks(s.SMSText1, QStringLiteral("abc"));
        QCOMPARE(s.lblCharNum1->text(), QStringLiteral("تعداد کاراکترها 3 و تعداد پیامک ها 1 عدد"));

        s.AdvSmoothStepControl1StepClick(2);
        QCOMPARE(s.Mode(), 2);
        QCOMPARE(s.cxPageControl1->currentIndex(), 2);
        QVERIFY(s.SmoothPopup->isOpen());
        QCOMPARE(s.SmoothPopup->headerCaption(), QStringLiteral("ارسال هوشمند"));
        QCOMPARE(s.lblInfo->text(), SMSStepTexts::modeInfo2());
        QVERIFY(s.lblInfo->text().contains(QStringLiteral(" .\r\nاگر")));
        QCOMPARE(s.SmoothPopup->button()->text(), QStringLiteral("متوجه شدم"));
        // The label of a mode whose box was never edited keeps its design-time caption.
        QCOMPARE(s.lblCharNum3->text(), QStringLiteral("تعداد کاراکتر ها X و تعداد پیامک ها X عدد"));
        s.SmoothPopup->button()->click();
        QVERIFY(!s.SmoothPopup->isOpen());

        // 71 Persian letters: two parts; the line break counts 2.
        s.SMSText3->setPlainText(QString(71, QChar(0x0633)));
        QCOMPARE(s.lblCharNum3->text(), QStringLiteral("تعداد کاراکترها 71 و تعداد پیامک ها 2 عدد"));
        // Five characters in the box count as 6: four letters plus 2 for the line break. The mode
        // 0 label must still say 3, which shows that an edit in this box does not write to another
        // mode's label.
        s.SMSText3->setPlainText(QStringLiteral("ab\ncd"));
        QCOMPARE(s.lblCharNum3->text(), QStringLiteral("تعداد کاراکترها 6 و تعداد پیامک ها 1 عدد"));
        QCOMPARE(s.lblCharNum1->text(), QStringLiteral("تعداد کاراکترها 3 و تعداد پیامک ها 1 عدد"));

        s.AdvSmoothStepControl1StepClick(1);
        QCOMPARE(s.lblInfo->text(), SMSStepTexts::modeInfo1());
        // This text breaks its line with LF then CR, while the mode 2 text checked above uses CR
        // LF. Both orders are pinned, so changing either text's line ends fails here.
        QVERIFY(s.lblInfo->text().contains(QStringLiteral(" .\n\rدر")));
        s.AdvSmoothStepControl1StepClick(3);
        QCOMPARE(s.getActiveSMSMemo(), s.RegionalPage->SMSText4);
        QCOMPARE(s.SmoothPopup->headerCaption(), QStringLiteral("ارسال منطقه ایی"));

        // Enabling rules.
        s.rbSendSMSFromTable->click();
        // The recipient choice leaves exactly one of the three inputs enabled: the typed number,
        // the column for all rows or the column for ticked rows.
        QVERIFY(!s.cbNumber1->isEnabled() && s.cbNumCol->isEnabled() && !s.cbNumColTick->isEnabled());
        s.rbSendSMSFromTableTick->click();
        QVERIFY(!s.cbNumber1->isEnabled() && !s.cbNumCol->isEnabled() && s.cbNumColTick->isEnabled());
        s.cbRandom->click();
        QVERIFY(s.edtRandomNum->isEnabled());
        s.cbRandom->click();
        QVERIFY(!s.edtRandomNum->isEnabled());
        s.rbSMSTable->click();
        QVERIFY(s.cbSMSCol->isEnabled() && !s.SMSText3->isEnabled());
        s.rbStaticSMS->click();
        QVERIFY(!s.cbSMSCol->isEnabled() && s.SMSText3->isEnabled());
    }

    void columnListsAndTemplateMenu()
    {
        StepRig rig;
        TfrmSMSStep& s = *rig.SMSStep;
        s.cbNumColEnter(s.cbNumCol2);
        QCOMPARE(s.cbNumCol2->count(), 0);   // no table
        s.moColListPopup();
        QVERIFY(s.moColList->actions().isEmpty());

        TableCore t;
        Fill(t, People);
        rig.Table = &t;
        // The table is attached only now, so the same list that stayed empty above has to fill on
        // this entry. The enter handler reads the table each time and not once at construction.
        s.cbNumColEnter(s.cbNumCol2);
        QStringList titles;
        for (int i = 0; i < s.cbNumCol2->count(); ++i)
            titles << s.cbNumCol2->itemText(i);
        // The yes/no column "Paid" is left out. lbNumColName runs parallel to the items, so index
        // 1 is shown as "Name" and stands for field C2; anything that filters or sorts one list
        // must do the same to the other.
        QCOMPARE(titles, (QStringList{"Mobile", "Name", "Amount"}));
        QCOMPARE(s.lbNumColName, (QStringList{"C1", "C2", "C3"}));
        s.cbNumCol2->setCurrentIndex(1);
        QCOMPARE(TfrmSMSStep::chosenField(s.cbNumCol2), QStringLiteral("C2"));
        // Entering again loses the choice.
        s.cbNumColEnter(s.cbNumCol2);
        QCOMPARE(TfrmSMSStep::chosenField(s.cbNumCol2), QString());

        s.moColListPopup();
        QCOMPARE(s.moColList->actions().size(), 3);
        QCOMPARE(s.moColList->actions()[1]->text(), QStringLiteral("Name"));
        QCOMPARE(s.moColList->actions()[1]->toolTip(), QStringLiteral("C2"));
        s.SMSText3->setPlainText(QStringLiteral("سلام  عزیز\nline2"));
        QTextCursor c = s.SMSText3->textCursor();
        // Position 5 lies between the two spaces after the four-letter first word, so the inserted
        // C2 ends up with one space on each side.
        c.setPosition(5);
        s.SMSText3->setTextCursor(c);
        s.AdvSmoothStepControl1StepClick(2);
        s.moColList->actions()[1]->trigger();
        QCOMPARE(s.SMSText3->toPlainText(), QStringLiteral("سلام C2 عزیز\nline2"));
        // After the insert the cursor goes to the end of the whole text and not to just behind C2.
        // The text is then 18 characters long, and the label says 19 because the line break counts
        // 2.
        QCOMPARE(s.SMSText3->textCursor().position(), s.SMSText3->toPlainText().size());
        QCOMPARE(s.lblCharNum3->text(), QStringLiteral("تعداد کاراکترها 19 و تعداد پیامک ها 1 عدد"));
    }

    // Every check of modes 0-2 in order: its message, then the focus on the control at fault.
    void modeChecks()
    {
        TableCore t;
        Fill(t, People);
        struct Case
        {
            const char* name;
            int Mode;
            std::function<void(TfrmSMSStep&)> Setup;
            QString Message;   // empty: no message and nothing else happens
            const char* Focus;
        };
        const QString r4 = SMSTexts::msgRandomCountPrefix() + QStringLiteral("4") + SMSTexts::msgRandomCountSuffix();
        const QList<Case> cases = {
            {"m0 empty text", 0, [](TfrmSMSStep&) {}, SMSTexts::msgEnterText(), "SMSText1"},
            {"m0 blank number", 0,
             [](TfrmSMSStep& s) {
                 s.SMSText1->setPlainText(" ");
                 s.cbNumber1->setEditText("   ");
             },
             SMSTexts::msgEnterNumber(), "cbNumber1"},
            {"m0 table no column", 0,
             [](TfrmSMSStep& s) {
                 s.SMSText1->setPlainText("x");
                 s.rbSendSMSFromTable->click();
             },
             SMSTexts::msgChooseNumberColumn(), "cbNumCol"},
            {"m0 ticked no column", 0,
             [](TfrmSMSStep& s) {
                 s.SMSText1->setPlainText("x");
                 s.rbSendSMSFromTableTick->click();
                 Choose(s, s.cbNumCol, "Mobile");   // the other list's choice does not count
             },
             SMSTexts::msgChooseNumberColumn(), "cbNumColTick"},
            {"m1 empty text", 1, [](TfrmSMSStep& s) { s.edtFromNum->setText("1"); }, SMSTexts::msgEnterText(),
             "SMSText2"},
            {"m1 bad from", 1,
             [](TfrmSMSStep& s) {
                 s.SMSText2->setPlainText("x");
                 s.edtFromNum->setText("12a");
                 s.edtToNum->setText("1");
             },
             SMSTexts::msgEnterRangeStart(), "edtFromNum"},
            {"m1 empty to", 1,
             [](TfrmSMSStep& s) {
                 s.SMSText2->setPlainText("x");
                 s.edtFromNum->setText("912000");
             },
             SMSTexts::msgEnterRangeEnd(), "edtToNum"},
            {"m1 reversed before random", 1,
             [](TfrmSMSStep& s) {
                 s.SMSText2->setPlainText("x");
                 s.edtFromNum->setText("5");
                 s.edtToNum->setText("3");
                 s.cbRandom->click();
                 s.edtRandomNum->setText("zz");
             },
             SMSTexts::msgRangeReversed(), "edtFromNum"},
            {"m1 bad random count", 1,
             [](TfrmSMSStep& s) {
                 s.SMSText2->setPlainText("x");
                 s.edtFromNum->setText("1");
                 s.edtToNum->setText("3");
                 s.cbRandom->click();
                 s.edtRandomNum->setText("zz");
             },
             SMSTexts::msgEnterRandomCount(), "edtRandomNum"},
            {"m1 random 4 of 3", 1,
             [](TfrmSMSStep& s) {
                 s.SMSText2->setPlainText("x");
                 s.edtFromNum->setText("1");
                 s.edtToNum->setText("3");
                 s.cbRandom->click();
                 s.edtRandomNum->setText("4");
             },
             r4, "edtRandomNum"},
            {"m2 no number column", 2, [](TfrmSMSStep&) {}, SMSTexts::msgChooseRecipientColumn(), "cbNumCol2"},
            {"m2 no text column", 2,
             [](TfrmSMSStep& s) {
                 Choose(s, s.cbNumCol2, "Mobile");
                 s.rbSMSTable->click();
             },
             SMSTexts::msgChooseTextColumn(), "cbSMSCol"},
            {"m2 empty template", 2, [](TfrmSMSStep& s) { Choose(s, s.cbNumCol2, "Mobile"); }, SMSTexts::msgEnterText(),
             "SMSText3"},
        };
        for (const Case& c : cases) {
            FAsked.clear();
            StepRig rig;
            rig.Table = &t;
            TfrmSMSStep& s = *rig.SMSStep;
            if (c.Mode != 0) {
                s.AdvSmoothStepControl1StepClick(c.Mode);
                s.SmoothPopupButtonClick();
            }
            rig.Window.show();
            QApplicationPrivateActivate(&rig.Window);
            QVERIFY(QTest::qWaitForWindowActive(&rig.Window));
            t.getDataTable()->SetRecNo(2);   // the user's row
            c.Setup(s);
            rig.StepControl->setFocus();   // the focus starts elsewhere
            QPushButton* send = c.Mode == 0 ? s.cxButton1 : c.Mode == 1 ? s.cxButton2 : s.cxButton3;
            send->click();
            QVERIFY2(FAsked.size() == 1, c.name);
            QVERIFY2(FAsked[0].Text == c.Message, c.name);
            QCOMPARE(FAsked[0].Kind, int(mtWarning));
            QCOMPARE(FAsked[0].Buttons, mbOKOnly);
            QVERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String(c.Focus),
                     c.name);
            QCOMPARE(rig.Log.rowCount(), 0);
            QVERIFY2(!rig.QueueStep->EngStatus->state(), c.name);
            // Nothing was read, so the table's cursor stays on the user's row.
            QVERIFY2(t.getDataTable()->RecNo() == 2, c.name);
        }

        // Mode 2 without an open table: nothing at all.
        StepRig rig;
        rig.SMSStep->AdvSmoothStepControl1StepClick(2);
        FAsked.clear();
        rig.SMSStep->cxButton3->click();
        QVERIFY(FAsked.isEmpty());
        QCOMPARE(rig.Log.rowCount(), 0);
    }

    // The hand-over: queue rows, SendType, the engine switched on with the window locked to the
    // queue step. The log row and the chart point come only with a run that really starts: a
    // stop during the start wait writes none.
    void handOver_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("sendType");
        QTest::addColumn<QStringList>("mobiles");
        QTest::addColumn<QStringList>("texts");
        QTest::addRow("one number keeps its spaces") << 0 << 1 << QStringList{" 0912 "} << QStringList{"hi"};
        QTest::addRow("ticked rows") << 10 << 1 << QStringList{"09121111111", "09124444444"} << QStringList{"hi", "hi"};
        QTest::addRow("range 100-102") << 1 << 1 << QStringList{"0100", "0101", "0102"}
                                       << QStringList{"hi", "hi", "hi"};
        QTest::addRow("template") << 2 << 2 << QStringList{"09121111111", "09122222222", "09124444444"}
                                  << QStringList{"Sara pays 1200", "Ali pays 2.5", "Mina pays "};
    }
    void handOver()
    {
        QFETCH(int, mode);
        QFETCH(int, sendType);
        QFETCH(QStringList, mobiles);
        QFETCH(QStringList, texts);
        TableCore t;
        Fill(t, People);
        StepRig rig;
        rig.Table = &t;
        rig.Log.append(7);   // an earlier send, already on the chart when the window opened
        rig.Chart.clear();
        TfrmSMSStep& s = *rig.SMSStep;
        switch (mode) {
        case 0:
            s.SMSText1->setPlainText("hi");
            s.cbNumber1->setEditText(" 0912 ");
            s.cxButton1->click();
            break;
        case 10:
            s.SMSText1->setPlainText("hi");
            s.rbSendSMSFromTableTick->click();
            Choose(s, s.cbNumColTick, "Mobile");
            s.cxButton1->click();
            break;
        case 1:
            s.AdvSmoothStepControl1StepClick(1);
            s.SMSText2->setPlainText("hi");
            s.edtFromNum->setText("100");
            s.edtToNum->setText("102");
            s.cxButton2->click();
            break;
        case 2:
            s.AdvSmoothStepControl1StepClick(2);
            Choose(s, s.cbNumCol2, "Mobile");
            s.SMSText3->setPlainText("C2 pays C3");
            s.cxButton3->click();
            break;
        }
        QVERIFY(rig.reviewed());
        TfrmSMSQueueStep& q = *rig.QueueStep;
        QVERIFY2(FAsked.isEmpty(), qPrintable(askedTexts().join('|')));
        QCOMPARE(q.vtSMSQueue().mobiles(), mobiles);
        QStringList gotTexts;
        for (const SMSQueueRow& r : q.vtSMSQueue().rows())
            gotTexts << r.SMS;
        QCOMPARE(gotTexts, texts);
        QCOMPARE(rig.Log.queryCounts(), QList<qint64>{7});
        QVERIFY(rig.Chart.isEmpty());
        QCOMPARE(q.SendType(), sendType);
        QVERIFY(q.EngStatus->state());
        QVERIFY(q.Timer->isActive());
        QVERIFY(!q.StopeSend());
        QVERIFY(!rig.StepControl->isEnabled());
        QVERIFY(!rig.ButtonFrame->isEnabled());
        QCOMPARE(rig.StepControl->activeStep(), 2);
        QCOMPARE(rig.Slides->currentIndex(), 2);

        // The user switches off before the first call: Yes to the stop, No to the Excel offer.
        FAnswers = {mrYes, mrNo};
        QTest::mouseClick(q.EngStatus, Qt::LeftButton);
        QCOMPARE(askedTexts(), (QStringList{SMSTexts::msgConfirmStop(), SMSTexts::msgSaveUnsentToExcel()}));
        QCOMPARE(FAsked[0].Kind, int(mtInformation));
        QCOMPARE(FAsked[0].Buttons, mbYesNo);
        QVERIFY(!q.Timer->isActive());
        QVERIFY(q.StopeSend());
        QVERIFY(rig.StepControl->isEnabled());
        QVERIFY(rig.ButtonFrame->isEnabled());
        QCOMPARE(q.vtSMSQueue().mobiles(), mobiles);
        QTest::qWait(1200);   // past the start wait: nothing starts
        QCOMPARE(rig.Log.queryCounts(), QList<qint64>{7});
        QVERIFY(rig.Chart.isEmpty());
    }

    // Nothing qualifies: about a second later the run starts with a log row and a chart point of
    // 0, reports everything sent and returns to idle.
    void emptyQueueHandOver()
    {
        TableCore t;
        Fill(t, {{"12345678", "a", "1", ""}, {"", "b", "2", ""}});
        StepRig rig;
        rig.Table = &t;
        TfrmSMSStep& s = *rig.SMSStep;
        s.SMSText1->setPlainText("hi");
        s.rbSendSMSFromTable->click();
        Choose(s, s.cbNumCol, "Mobile");
        s.cxButton1->click();
        QVERIFY(rig.reviewed());
        QVERIFY(rig.QueueStep->EngStatus->state());
        QTRY_COMPARE_WITH_TIMEOUT(askedTexts(), QStringList{SMSTexts::msgAllSent()}, 5000);
        QCOMPARE(rig.Log.queryCounts(), QList<qint64>{0});
        QCOMPARE(rig.Chart, QList<qint64>{0});
        QCOMPARE(FAsked[0].Kind, int(mtInformation));
        QVERIFY(!rig.QueueStep->EngStatus->state());
        QVERIFY(rig.StepControl->isEnabled());
        QCOMPARE(rig.QueueStep->engine().state(), SendEngine::State::Idle);
    }

    // Free text goes out as typed: a no-break space stays one, in the queue, in a saved text and
    // around a column name put into a template.
    void textSentAsTyped()
    {
        const QString nbsp(QChar(0x00A0));
        TableCore t;
        Fill(t, People);
        StepRig rig;
        rig.Table = &t;
        TfrmSMSStep& s = *rig.SMSStep;
        s.SMSText1->insertPlainText(QStringLiteral("سلام") + nbsp + QStringLiteral("دنیا"));
        QTest::keyClick(s.SMSText1, Qt::Key_Return);
        s.SMSText1->insertPlainText(QStringLiteral("10") + nbsp + QStringLiteral("%"));
        const QString typed = QStringLiteral("سلام") + nbsp + QStringLiteral("دنیا\r\n10") + nbsp + QStringLiteral("%");
        s.SMSSaveBtn1->click();
        QCOMPARE(s.savedTexts().texts(), QStringList{typed});
        s.cbNumber1->setEditText(QStringLiteral("09121111111"));
        s.cxButton1->click();
        QVERIFY(rig.reviewed());
        QCOMPARE(rig.QueueStep->vtSMSQueue().rows(), (QList<SMSQueueRow>{{"09121111111", typed}}));

        s.AdvSmoothStepControl1StepClick(2);
        s.SMSText3->setPlainText(QStringLiteral("آقای") + nbsp + nbsp + QStringLiteral("عزیز"));
        QTextCursor c = s.SMSText3->textCursor();
        c.setPosition(5);
        s.SMSText3->setTextCursor(c);
        s.moColListPopup();
        s.moColList->actions()[1]->trigger();
        QCOMPARE(s.SMSText3->document()->toRawText(),
                 QStringLiteral("آقای") + nbsp + QStringLiteral("C2") + nbsp + QStringLiteral("عزیز"));
    }

    // Every message box reads its text in the direction of its first letter, a template's column
    // names not counted; the queue step shows the text going out the same way; what is sent is
    // what was typed.
    void textsReadInTheirOwnDirection()
    {
        StepRig rig;
        TfrmSMSStep& s = *rig.SMSStep;
        const auto direction = [](const QPlainTextEdit* box) {
            return box->document()->defaultTextOption().textDirection();
        };
        for (QPlainTextEdit* box : {s.SMSText1, s.SMSText2, s.SMSText3}) {
            QCOMPARE(direction(box), Qt::RightToLeft);   // empty: Persian is typed from the right
            setSMSBoxText(box, QStringLiteral("Dear customer, your code is 12."));
            QCOMPARE(direction(box), Qt::LeftToRight);
            QCOMPARE(smsBoxText(box), QStringLiteral("Dear customer, your code is 12."));
            setSMSBoxText(box, QStringLiteral("C2 عزیز، مبلغ C3 ریال (invoice due)."));
            QCOMPARE(direction(box), Qt::RightToLeft);
            setSMSBoxText(box, QStringLiteral("C2, your balance is C3 ریال"));
            QCOMPARE(direction(box), Qt::LeftToRight);
        }
        TfrmSMSQueueStep& q = *rig.QueueStep;
        q.moSMS->setPlainText(QStringLiteral("Dear customer.\nBye."));
        QCOMPARE(direction(q.moSMS), Qt::LeftToRight);
        q.moSMS->setPlainText(QStringLiteral("سلام Ali."));
        QCOMPARE(direction(q.moSMS), Qt::RightToLeft);
    }

    // Rows left unsent go to the name the user chose; ".xls" is added only where it is missing.
    void unsentRowsUnderTheChosenName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addRow("with .xls") << "unsent1.xls"
                                   << "unsent1.xls";
        QTest::addRow("upper case") << "UNSENT2.XLS"
                                    << "UNSENT2.XLS";
        QTest::addRow("without") << "unsent3"
                                 << "unsent3.xls";
    }
    void unsentRowsUnderTheChosenName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        const QDir dir(FDir.path());
        setFileDialogResponder(
            [path = dir.filePath(chosen)](FileDialogKind, const QString&, const QString&) { return path; });
        StepRig rig;
        TfrmSMSStep& s = *rig.SMSStep;
        s.AdvSmoothStepControl1StepClick(1);
        s.SMSText2->setPlainText("hi");
        s.edtFromNum->setText("100");
        s.edtToNum->setText("102");
        s.cxButton2->click();
        QVERIFY(rig.reviewed());
        FAnswers = {mrYes, mrYes};   // stop before the first call, then save the rows to Excel
        QTest::mouseClick(rig.QueueStep->EngStatus, Qt::LeftButton);
        setFileDialogResponder({});
        QCOMPARE(askedTexts(), (QStringList{SMSTexts::msgConfirmStop(), SMSTexts::msgSaveUnsentToExcel(),
                                            QStringLiteral("3 سطر در فایل \u2066%1\u2069 ذخیره شد .")
                                                .arg(QDir::toNativeSeparators(dir.filePath(written)))}));
        QVERIFY(!QFileInfo::exists(dir.filePath(written + QStringLiteral(".xls"))));
        QCOMPARE(qsizetype(readXlsFile(dir.filePath(written)).Rows.size()), qsizetype(3));
    }

    void savedTextsAndNumberHistory()
    {
        StepRig rig;
        TfrmSMSStep& s = *rig.SMSStep;
        // A text of spaces alone is not stored.
        s.SMSText1->setPlainText(QStringLiteral("   "));
        s.SMSSaveBtn1->click();
        QVERIFY(s.savedTexts().texts().isEmpty());
        const QString longText = QString(80, QChar(0x0628));
        s.SMSText1->setPlainText(longText);
        s.SMSSaveBtn1->click();
        s.SMSText1->setPlainText(QStringLiteral("short text"));
        s.SMSSaveBtn1->click();
        // Saving the same text again adds a second entry, so three menu items are expected.
        // Duplicates are kept on purpose of the later delete check, which must remove one of them
        // only.
        s.SMSSaveBtn1->click();
        s.LoadMenus();
        QCOMPARE(s.pmLoadSMS->actions().size(), 3);
        // Captions are cut to 50 characters and get " ..." even when nothing was cut, as with
        // "short text ...". The full text is kept in the tool tip.
        QCOMPARE(s.pmLoadSMS->actions()[0]->text(), QString(50, QChar(0x0628)) + QStringLiteral(" ..."));
        QCOMPARE(s.pmDelSMS->actions()[1]->text(), QStringLiteral("short text ..."));
        QCOMPARE(s.pmLoadSMS->actions()[0]->toolTip(), longText);

        // Loading on the regional page replaces its text; its count follows.
        s.AdvSmoothStepControl1StepClick(3);
        s.pmLoadSMS->actions()[0]->trigger();
        QCOMPARE(s.RegionalPage->SMSText4->toPlainText(), longText);
        QCOMPARE(s.RegionalPage->lblCharNum4->text(), QStringLiteral("تعداد کاراکترها 80 و تعداد پیامک ها 2 عدد"));

        s.pmDelSMS->actions()[1]->trigger();
        QCOMPARE(s.savedTexts().texts(), (QStringList{longText, QStringLiteral("short text")}));
        {
            StepRig again;   // read back from SMSList.dat
            QCOMPARE(again.SMSStep->savedTexts().texts(), (QStringList{longText, QStringLiteral("short text")}));
        }

        // Number history: leaving the box adds a new number once; entering rereads the file.
        s.cbNumber1->setEditText(QStringLiteral("09121234567"));
        s.cbNumber1Exit();
        s.cbNumber1Exit();
        QCOMPARE(s.cbNumber1->count(), 1);
        QFile f(AppDir() + QStringLiteral("NumberList.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Numbers are stored one per line with CR LF. SkipEmptyParts drops the empty piece that a
        // line end after the last number would leave.
        QCOMPARE(QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
                 QStringList{"09121234567"});
        StepRig other;
        other.SMSStep->cbNumber1Enter();
        QCOMPARE(other.SMSStep->cbNumber1->count(), 1);
        QCOMPARE(other.SMSStep->cbNumber1->itemText(0), QStringLiteral("09121234567"));
    }

    // A saved-text file that does not read is moved aside under a dated name and the user is told
    // that name before anything is written; the next saved text starts a new file.
    void damagedSavedTextsKeptAside()
    {
        const QString list = AppDir() + QStringLiteral("SMSList.dat");
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("damaged by a disk error");
        // Closing writes the bytes out before the rig is built, because the step reads the list
        // while it is being constructed.
        f.close();
        const QString kept = SavedTexts::keptAsideName(list, QDate::currentDate());
        StepRig rig;
        TfrmSMSStep& s = *rig.SMSStep;
        // The warning is already there although no control has been touched, so it came from the
        // construction of the rig.
        QCOMPARE(FAsked.size(), 1);
        QCOMPARE(FAsked[0].Kind, int(mtWarning));
        QVERIFY2(FAsked[0].Text.contains(QFileInfo(kept).fileName()), qPrintable(FAsked[0].Text));
        QVERIFY(s.savedTexts().texts().isEmpty());
        s.SMSText1->setPlainText(QStringLiteral("متن تازه"));
        s.SMSSaveBtn1->click();
        QFile aside(kept);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The old bytes must survive unchanged after a new text was saved; the second rig then
        // proves that the new list holds just that text.
        QCOMPARE(aside.readAll(), QByteArray("damaged by a disk error"));
        StepRig again;
        QCOMPARE(again.SMSStep->savedTexts().texts(), QStringList{QStringLiteral("متن تازه")});
        // init does not know the dated name, so the test deletes this file itself.
        QFile::remove(kept);
    }

    // Pictures of both windows with Persian and Latin texts, when a folder is given.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("VELMORA_SCREENSHOTS not set");
        TableCore t;
        Fill(t, People);
        StepRig rig;
        rig.Table = &t;
        rig.Window.show();
        TfrmSMSStep& s = *rig.SMSStep;
        s.SMSText1->setPlainText(QStringLiteral("سلام Sara، your code is 1234 و اعتبار شما 1200 تومان است."));
        s.cbNumber1->setEditText(QStringLiteral("09121111111"));
        // Lets pending layout and paint events run before the window is grabbed.
        QTest::qWait(50);
        rig.Window.grab().save(dir + QStringLiteral("/smsstep-mode0.png"));
        for (int m : {1, 2}) {
            s.AdvSmoothStepControl1StepClick(m);
            s.SmoothPopupButtonClick();
        }
        Choose(s, s.cbNumCol2, "Mobile");
        s.SMSText3->setPlainText(QStringLiteral("C2 عزیز، مبلغ C3 ریال (invoice due)."));
        QTest::qWait(50);
        rig.Window.grab().save(dir + QStringLiteral("/smsstep-mode2.png"));
        // Here the popup is left open, since it is the thing being pictured; it is dismissed after
        // the grab.
        s.AdvSmoothStepControl1StepClick(1);
        QTest::qWait(50);
        s.SmoothPopup->grab().save(dir + QStringLiteral("/smsstep-popup.png"));
        s.SmoothPopupButtonClick();

        TfrmSMSQueueStep& q = *rig.QueueStep;
        rig.Slides->setCurrentIndex(2);
        // The queue page is dressed by hand with sample values, without any hand-over from the SMS
        // step. The switch is put back to off at the end, before the rig is destroyed.
        q.EngStatus->setState(true);
        q.lblMobile->setText(QStringLiteral("09124444444"));
        q.moSMS->setPlainText(QStringLiteral("سلام Mina، this is a test پیامک."));
        q.SMSSpeed->setValue(144);
        q.SMSProgress->setTotalCapacity(300);
        q.SMSProgress->setItemValue(160);
        QTest::qWait(50);
        rig.Window.grab().save(dir + QStringLiteral("/smsqueuestep.png"));
        q.EngStatus->setState(false);
    }

private:
    static void QApplicationPrivateActivate(QWidget* w)
    {
        // Asks for keyboard activation and brings the window to the front. The window system may
        // grant this later, so callers wait with qWaitForWindowActive.
        w->activateWindow();
        w->raise();
    }
};

// Supplies main() with a QApplication, which the widgets need. The generated moc file is included
// after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestSMSStep)
#include "tst_smsstep.moc"
