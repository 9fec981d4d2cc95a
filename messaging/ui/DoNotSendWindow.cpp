#include "messaging/ui/DoNotSendWindow.h"

#include "messaging/core/DoNotSendList.h"
#include "messaging/core/TableQueueSource.h"
#include "shell/ApplicationLook.h"
#include "shell/ErrorDisplay.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/core/ActiveTable.h"
#include "tables/core/MobileNumber.h"
#include "tables/core/TableCore.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString TxtNotMobile = QStringLiteral("شماره وارد شده شماره موبایل نیست .");
const QString TxtAlreadyListed = QStringLiteral("این شماره از قبل در فهرست عدم ارسال است .");
const QString TxtAreYouSure = QStringLiteral("آیا مطمئن هستید ؟");
const QString TxtSaved = QStringLiteral("اطلاعات با موفقیت ذخیره شد .");
// In Qt's filter form ";;" parts one entry from the next and the brackets hold its patterns.
const QString TxtFileFilter = QStringLiteral("Text, Excel (*.txt *.csv *.xls *.xlsx *.ods);;All (*)");
const QString TxtExportFilter = QStringLiteral("Text (*.txt);;Excel (*.xls *.xlsx);;CSV (*.csv)");

}   // namespace

// The listed numbers that match the search, in ascending order, as their clean form.
class DoNotSendModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces all the rows at once. The swap has to stand between begin and end: the reset tells
    // the view that its old indexes are void, and the selection goes with them.
    void setKeys(std::vector<qint64> keys)
    {
        beginResetModel();
        FKeys = std::move(keys);
        endResetModel();
    }
    // There is no range check here: row must come from an index of the rows last given to setKeys.
    qint64 keyAt(int row) const { return FKeys[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(FKeys.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(FKeys.size()))
            return {};
        if (role == Qt::DisplayRole)
            return mobileFromKey(FKeys[size_t(index.row())]);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

private:
    std::vector<qint64> FKeys;
};

DoNotSendWindow::DoNotSendWindow(DoNotSendList& list, const ActiveTableSource& tables, QWidget* parent)
    : QDialog(parent)
    , FList(list)
    , FTables(tables)
{
    setObjectName(QStringLiteral("frmDoNotSend"));
    setWindowTitle(QStringLiteral("فهرست عدم ارسال"));
    setTitleButtons(this, TitleButtons::Close);
    setLayoutDirection(Qt::RightToLeft);
    resize(560, 520);

    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("به شماره های این فهرست در هیچ روشی پیامک ارسال نمی شود ."), this));

    auto* addRow = new QHBoxLayout;
    edtNumber = new QLineEdit(this);
    edtNumber->setObjectName(QStringLiteral("edtNumber"));
    edtNumber->setLayoutDirection(Qt::LeftToRight);
    btnAdd = new QPushButton(QStringLiteral("افزودن"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    addRow->addWidget(new QLabel(QStringLiteral("شماره موبایل :"), this));
    addRow->addWidget(edtNumber, 1);
    addRow->addWidget(btnAdd);
    root->addLayout(addRow);

    auto* searchRow = new QHBoxLayout;
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setLayoutDirection(Qt::LeftToRight);
    edtSearch->setClearButtonEnabled(true);
    searchRow->addWidget(new QLabel(QStringLiteral("جستجو :"), this));
    searchRow->addWidget(edtSearch, 1);
    root->addLayout(searchRow);

    lstNumbers = new QListView(this);
    lstNumbers->setObjectName(QStringLiteral("lstNumbers"));
    lstNumbers->setLayoutDirection(Qt::LeftToRight);
    lstNumbers->setUniformItemSizes(true);
    lstNumbers->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FModel = new DoNotSendModel(this);
    lstNumbers->setModel(FModel);
    root->addWidget(lstNumbers, 1);

    auto* listRow = new QHBoxLayout;
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    btnRemove = new QPushButton(QStringLiteral("حذف شماره های انتخاب شده"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    listRow->addWidget(lblCount, 1);
    listRow->addWidget(btnRemove);
    root->addLayout(listRow);

    auto* importRow = new QHBoxLayout;
    cbColumn = new QComboBox(this);
    cbColumn->setObjectName(QStringLiteral("cbColumn"));
    cbColumn->setMinimumWidth(160);
    btnImportColumn = new QPushButton(QStringLiteral("وارد کردن از ستون جدول جاری"), this);
    btnImportColumn->setObjectName(QStringLiteral("btnImportColumn"));
    importRow->addWidget(new QLabel(QStringLiteral("ستون :"), this));
    importRow->addWidget(cbColumn);
    importRow->addWidget(btnImportColumn);
    importRow->addStretch();
    root->addLayout(importRow);

    auto* fileRow = new QHBoxLayout;
    btnImportFile = new QPushButton(QStringLiteral("وارد کردن از فایل متنی یا اکسل ..."), this);
    btnImportFile->setObjectName(QStringLiteral("btnImportFile"));
    btnExport = new QPushButton(QStringLiteral("صادر کردن ..."), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnClose = new QPushButton(QStringLiteral("بستن"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    fileRow->addWidget(btnImportFile);
    fileRow->addWidget(btnExport);
    fileRow->addStretch();
    fileRow->addWidget(btnClose);
    root->addLayout(fileRow);

    // Searching a large list on every key stroke would make typing lag.
    SearchTimer = new QTimer(this);
    SearchTimer->setSingleShot(true);
    SearchTimer->setInterval(200);

    connect(btnAdd, &QPushButton::clicked, this, &DoNotSendWindow::addClick);
    connect(edtNumber, &QLineEdit::returnPressed, this, &DoNotSendWindow::addClick);
    connect(btnRemove, &QPushButton::clicked, this, &DoNotSendWindow::removeClick);
    connect(btnImportColumn, &QPushButton::clicked, this, &DoNotSendWindow::importColumnClick);
    connect(btnImportFile, &QPushButton::clicked, this, &DoNotSendWindow::importFileClick);
    connect(btnExport, &QPushButton::clicked, this, &DoNotSendWindow::exportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(edtSearch, &QLineEdit::textChanged, SearchTimer, qOverload<>(&QTimer::start));
    connect(SearchTimer, &QTimer::timeout, this, &DoNotSendWindow::showMatching);

    if (TableCore* table = FTables.activeTableCore()) {
        TableQueueSource source(*table);
        for (const FieldInfo& f : recipientFields(source.fields()))
            cbColumn->addItem(f.Title, f.name);
    }
    const bool hasColumns = cbColumn->count() > 0;
    cbColumn->setEnabled(hasColumns);
    btnImportColumn->setEnabled(hasColumns);

    guarded([this] { FList.refresh(); });
    showMatching();
}

DoNotSendWindow::~DoNotSendWindow() = default;

bool DoNotSendWindow::guarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        showError(e, this);
    }
    return false;
}

void DoNotSendWindow::showMatching()
{
    // A direct call makes a pending search needless, as the current search text is used right
    // here.
    SearchTimer->stop();
    FModel->setKeys(FList.matching(edtSearch->text()));
    // The label counts the whole list, not the matches: with 5000 numbers listed and 3 found it
    // says 5000.
    lblCount->setText(QStringLiteral("تعداد شماره ها : ") + QString::number(FList.count()));
}

void DoNotSendWindow::showImported(qint64 added, qint64 listed, qint64 notMobile)
{
    // The rows and the count are renewed first, so they are already right behind the message. The
    // search text still applies, so an imported number that does not match it is counted but not
    // shown.
    showMatching();
    MessageDlgFa(QString::number(added) + QStringLiteral(" شماره به فهرست افزوده شد .")
                     + QStringLiteral("\nاز قبل در فهرست : ") + QString::number(listed)
                     + QStringLiteral("\nشماره موبایل نیست : ") + QString::number(notMobile),
                 mtInformation, mbOKOnly, this);
}

void DoNotSendWindow::addClick()
{
    const QString number = edtNumber->text();
    if (number.trimmed().isEmpty()) {
        edtNumber->setFocus(Qt::OtherFocusReason);
        return;
    }
    DoNotSendList::AddOutcome outcome = DoNotSendList::AddOutcome::NotMobile;
    if (!guarded([&] { outcome = FList.add(number); }))
        return;
    switch (outcome) {
    case DoNotSendList::AddOutcome::NotMobile: MessageDlgFa(TxtNotMobile, mtWarning, mbOKOnly, this); break;
    case DoNotSendList::AddOutcome::AlreadyListed: MessageDlgFa(TxtAlreadyListed, mtInformation, mbOKOnly, this); break;
    case DoNotSendList::AddOutcome::Added:
        edtNumber->clear();
        showMatching();
        break;
    }
    edtNumber->setFocus(Qt::OtherFocusReason);
}

void DoNotSendWindow::removeClick()
{
    const QModelIndexList rows = lstNumbers->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    if (MessageDlgFa(TxtAreYouSure, mtInformation, mbYesNo, this) != mrYes)
        return;
    std::vector<qint64> keys;
    keys.reserve(size_t(rows.size()));
    for (const QModelIndex& index : rows)
        keys.push_back(FModel->keyAt(index.row()));
    guarded([&] { FList.removeKeys(keys); });
    // Runs whether or not the removal failed, so the view shows what FList now holds.
    showMatching();
}

void DoNotSendWindow::importColumnClick()
{
    // The active table is asked for again, as it need not be the one the columns were read from.
    // If this table has no such field, fieldAsString raises and no values reach the list.
    TableCore* table = FTables.activeTableCore();
    const QString field = cbColumn->currentData().toString();
    if (!table || field.isEmpty())
        return;
    DoNotSendList::AddCounts counts;
    const bool done = guarded([&] {
        QStringList values;
        {
            // The values are copied out in full and the source ends with this block, before
            // addAll, so the table's views can repaint while the list does its work.
            TableQueueSource source(*table);
            values.reserve(source.rowCount());
            for (qsizetype row = 0; row < source.rowCount(); ++row)
                values.append(source.fieldAsString(row, field));
        }
        counts = FList.addAll(values);
    });
    if (done)
        showImported(counts.Added, counts.AlreadyListed, counts.NotMobile);
}

void DoNotSendWindow::importFileClick()
{
    const QString path = getOpenFileNameFa(this, QString(), QString(), TxtFileFilter);
    if (path.isEmpty())
        return;
    DoNotSendList::AddCounts counts;
    // The counts are filled inside guarded and shown only on success; after a failure its error
    // box is the only message.
    if (guarded([&] { counts = FList.importFile(path); }))
        showImported(counts.Added, counts.AlreadyListed, counts.NotMobile);
}

void DoNotSendWindow::exportClick()
{
    const QString path = getSaveFileNameFa(this, QString(), QString(), TxtExportFilter, QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    // Only the path is handed over, not the search text or the selection.
    if (guarded([&] { FList.exportFile(path); }))
        MessageDlgFa(TxtSaved, mtInformation, mbOKOnly, this);
}
