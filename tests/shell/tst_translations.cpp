// Qt's own texts in Persian: the catalogue loads whatever the system's language, and the file
// dialogs the program shows speak Persian and keep dates readable in their right-to-left list.

#include "shell/ApplicationLook.h"
#include "shell/Seams.h"
#include "shell/Translations.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGlyphRun>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTreeView>

namespace {

// The blank-separated parts of a text in the order they stand on screen from the left, in a
// right-to-left paragraph.
QStringList partsFromLeft(const QString& shown, const QFont& font)
{
    // Lets Qt lay out the whole text, then asks it where the glyphs of each part landed, so the
    // result follows the drawn order and not the order in the string. Parts centred at x 80 and x
    // 20, in that string order, come back with the second one first.
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    // A width this large keeps the text on one line, so that the x positions of all parts can be
    // compared.
    layout.createLine().setLineWidth(10000);
    layout.endLayout();
    QList<std::pair<qreal, QString>> placed;
    for (int i = 0; i < shown.size();) {
        // Format characters, such as invisible direction marks, end a part just as blanks do and
        // stay out of the result. The loop header does not advance i; the body does it on both
        // paths.
        if (shown.at(i).isSpace() || shown.at(i).category() == QChar::Other_Format) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < shown.size() && !shown.at(i).isSpace() && shown.at(i).category() != QChar::Other_Format)
            ++i;
        QRectF drawn;
        // A part may be drawn as several runs, so their boxes are joined before the centre is
        // taken.
        for (const QGlyphRun& run : layout.glyphRuns(start, i - start))
            drawn |= run.boundingRect();
        placed.append({drawn.center().x(), shown.mid(start, i - start)});
    }
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList parts;
    for (const auto& p : placed)
        parts << p.second;
    return parts;
}

}   // namespace

class tst_Translations final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them if it fails, so they can count on
    // the look and the translations being in place.
    void initTestCase()
    {
        setupApplicationLook(*qApp);
        // The tests run in the C locale: the Persian texts must not depend on the system's.
        QVERIFY(installQtTranslations(*qApp));
    }

    void qtTextsArePersian()
    {
        // translate() hands back the source text when it finds no entry, so a missing catalogue
        // shows up here as English.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("جستجو در:"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("انصراف"));
    }

    void fileDialogInPersian_data()
    {
        QTest::addColumn<FileDialogKind>("kind");
        QTest::addRow("open") << FileDialogKind::Open;
        QTest::addRow("save") << FileDialogKind::Save;
    }

    void fileDialogInPersian()
    {
        QFETCH(FileDialogKind, kind);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("lists")));
        QFile doc(dir.filePath(QStringLiteral("customers.VDC")));
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.close();

        const auto dlg = createFileDialogFa(nullptr, kind, QStringLiteral("باز کردن جدول"), dir.path(),
                                            QStringLiteral("Velmo Data Control Files (*.VDC *.vdc)"));
        dlg->setViewMode(QFileDialog::Detail);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("باز کردن جدول"));
        QVERIFY(!(dlg->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(dlg->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("جستجو در:"));

        auto* details = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(details);
        QAbstractItemModel* model = details->model();
        QTRY_COMPARE(model->rowCount(details->rootIndex()), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("نام"));
        QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("تاریخ تغییر"));
        for (int row = 0; row < 2; ++row) {
            const QModelIndex name = model->index(row, 0, details->rootIndex());
            const QString type = model->index(row, 2, details->rootIndex()).data().toString();
            QCOMPARE(type, name.data().toString() == QStringLiteral("lists") ? QStringLiteral("پوشه")
                                                                             : QStringLiteral("پرونده VDC"));
            // The date and the time stand in their own order, from the left.
            const QVariant date = model->index(row, 3, details->rootIndex()).data();
            auto* delegate = qobject_cast<QStyledItemDelegate*>(details->itemDelegateForColumn(3));
            QVERIFY(delegate);
            const QString shown = delegate->displayText(date, QLocale());
            QCOMPARE(partsFromLeft(shown, details->font()), date.toString().split(u' ', Qt::SkipEmptyParts));
        }
    }
};

int main(int argc, char* argv[])
{
    // The application object has to exist before the tests run, since initTestCase() uses qApp and
    // the dialogs are widgets.
    QApplication app(argc, argv);
    tst_Translations t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_translations.moc"
