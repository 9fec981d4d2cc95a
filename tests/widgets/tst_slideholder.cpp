/*
 * Checks a stack of panels whose current index changes at once while an optional wipe runs on top.
 * The tests therefore compare index, visibility and signal count right after the call, and wait
 * separately for the wipe to finish. They also cover changes made during a running wipe and
 * changes on a holder that is not shown.
 */
#include "widgets/SlideHolder.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

class tst_SlideHolder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void indexAndVisibility_data()
    {
        QTest::addColumn<bool>("animated");
        QTest::addRow("animated") << true;
        QTest::addRow("instant") << false;
    }

    void indexAndVisibility()
    {
        QFETCH(bool, animated);
        SlideHolder holder;
        holder.setAnimated(animated);
        holder.resize(400, 300);
        // addPanel() returns the position of the new panel, so the results must be 0, 1 and 2 in
        // order.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(holder.addPanel(new QLabel(QString::number(i))), i);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QCOMPARE(holder.currentIndex(), 0);
        QVERIFY(holder.panel(0)->isVisible());
        QVERIFY(!holder.panel(1)->isVisible());

        QSignalSpy changed(&holder, &SlideHolder::currentChanged);
        holder.setCurrentIndex(2);
        // The change is complete at once; the wipe is only drawn over it.
        QCOMPARE(holder.currentIndex(), 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 2);
        QVERIFY(holder.panel(2)->isVisible());
        QVERIFY(!holder.panel(0)->isVisible());
        QCOMPARE(holder.panel(2)->geometry(), holder.rect());
        QCOMPARE(holder.isAnimating(), animated);
        // Lets the wipe end before the next calls; in the instant row the condition already holds
        // at the first try.
        QTRY_VERIFY_WITH_TIMEOUT(!holder.isAnimating(), 5000);

        holder.setCurrentIndex(2);   // same slide: nothing happens
        holder.setCurrentIndex(3);   // no such slide
        holder.setCurrentIndex(-1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(holder.currentIndex(), 2);
    }

    void quickSuccessiveChangesEndOnTheLast()
    {
        SlideHolder holder;
        // One second is far longer than the three calls below take, so the later changes arrive
        // while a wipe is still running.
        holder.setAnimationDuration(1000);
        holder.resize(200, 200);
        holder.addPanel();
        holder.addPanel();
        holder.addPanel();
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        holder.setCurrentIndex(1);
        holder.setCurrentIndex(2);
        holder.setCurrentIndex(0);
        QCOMPARE(holder.currentIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!holder.isAnimating(), 5000);
        // Only the wipe's cover may have been added and it is gone again.
        QTRY_COMPARE_WITH_TIMEOUT(holder.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 3, 5000);
    }

    void hiddenHolderChangesWithoutWipe()
    {
        SlideHolder holder;
        holder.addPanel();
        holder.addPanel();
        // The holder was never shown, yet the new index must still take effect.
        holder.setCurrentIndex(1);
        QCOMPARE(holder.currentIndex(), 1);
        QVERIFY(!holder.isAnimating());
    }
};

QTEST_MAIN(tst_SlideHolder)
#include "tst_slideholder.moc"
