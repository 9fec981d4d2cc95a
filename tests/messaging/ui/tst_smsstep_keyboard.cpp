// The message step with the keyboard only, in the program's own look: Tab and Shift+Tab leave
// every text box, Enter presses the focused button, and Tab walks each page in reading order.

#include "StepRig.h"

#include "messaging/core/SMSTexts.h"
#include "messaging/ui/RegionalPage.h"
#include "shell/ApplicationLook.h"
#include "tests/common/ReadingOrder.h"
#include "widgets/ToggleSwitch.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

class TestSMSStepKeyboard final : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    QStringList FAsked;

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        setAppDir(FDir.path());
        setupApplicationLook(*qApp);
        setMessageDlgResponder([this](const QString& text, int, int) {
            FAsked << text;
            return int(mrOk);
        });
    }
    void init() { FAsked.clear(); }
    void cleanupTestCase()
    {
        setMessageDlgResponder({});
        setAppDir({});
    }

    // Tab and Shift+Tab leave each of the four text boxes without typing a tab character, and Tab
    // walks the whole page as its order says.
    void tabMovesFocus()
    {
        StepRig rig;
        TfrmSMSStep& s = *rig.SMSStep;
        rig.Window.resize(1000, 900);
        rig.Window.show();
        rig.Window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.Window));
        const QList<QPlainTextEdit*> boxes = {s.SMSText1, s.SMSText2, s.SMSText3, s.RegionalPage->SMSText4};
        for (int mode = 0; mode < 4; ++mode) {
            s.AdvSmoothStepControl1StepClick(mode);
            s.SmoothPopupButtonClick();
            QPlainTextEdit* box = boxes[mode];
            box->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(box, QStringLiteral("salam"));
            QTest::keyClick(box, Qt::Key_Tab);
            QVERIFY2(QApplication::focusWidget() != box, qPrintable(box->objectName()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), box);
            QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY(QApplication::focusWidget() != box);
            QCOMPARE(box->toPlainText(), QStringLiteral("salam"));
            QCOMPARE(s.getActiveSMSMemo(), box);
            QVERIFY(!s.activeCountLabel()->text().contains(QLatin1String(" 6 ")));   // 5 characters, no tab

            // From the text box, Tab reaches every enabled stop of the page in its order (of a
            // group of choices only the chosen one; the arrow keys move within the group).
            QWidget* page = s.cxPageControl1->currentWidget();
            QList<QWidget*> expected;
            for (QWidget* w : tabStops(page)) {
                const auto* radio = qobject_cast<QRadioButton*>(w);
                if (!w->isEnabled() || (radio && !radio->isChecked()) || (expected.isEmpty() && w != box))
                    continue;
                expected << w;
            }
            box->setFocus(Qt::OtherFocusReason);
            QList<QWidget*> walked{box};
            for (qsizetype i = 1; i < expected.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                walked << QApplication::focusWidget();
            }
            QCOMPARE(walked, expected);
        }
    }

    // Enter on a focused button presses it, as Space does: "ذخیره این متن", then "ارسال پیامک".
    void enterPressesTheFocusedButton()
    {
        StepRig rig;
        TfrmSMSStep& s = *rig.SMSStep;
        rig.Window.show();
        rig.Window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.Window));
        s.SMSText1->setPlainText(QStringLiteral("سلام"));
        s.cbNumber1->setEditText(QStringLiteral("09121111111"));
        s.SMSSaveBtn1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s.SMSSaveBtn1, Qt::Key_Return);
        QCOMPARE(s.savedTexts().texts(), QStringList{QStringLiteral("سلام")});
        s.cxButton1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s.cxButton1, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(rig.reviewed());
        QVERIFY2(FAsked.isEmpty(), qPrintable(FAsked.join(u'|')));
        QCOMPARE(rig.QueueStep->vtSMSQueue().mobiles(), QStringList{QStringLiteral("09121111111")});
        QVERIFY(rig.QueueStep->EngStatus->state());
        // In a text box Enter still breaks the line.
        s.SMSText1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s.SMSText1, Qt::Key_Return);
        QCOMPARE(s.SMSText1->toPlainText().count(u'\n'), 1);
    }

    void tabOrderFollowsReadingOrder()
    {
        StepRig rig;
        TfrmSMSStep& s = *rig.SMSStep;
        rig.Window.resize(1000, 900);
        rig.Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Window));
        for (int mode = 0; mode < 4; ++mode) {
            s.AdvSmoothStepControl1StepClick(mode);
            s.SmoothPopupButtonClick();
            QWidget* page = s.cxPageControl1->currentWidget();
            QTest::qWait(20);
            const QString fault = outOfReadingOrder(page);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("mode %1: %2").arg(mode).arg(fault)));
        }
        // The queue step, the next page of the workflow.
        rig.Slides->setCurrentIndex(2);
        QTest::qWait(20);
        const QString fault = outOfReadingOrder(rig.QueueStep);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("queue step: %1").arg(fault)));
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TestSMSStepKeyboard t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_smsstep_keyboard.moc"
