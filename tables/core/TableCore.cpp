#include "tables/core/TableCore.h"

#include "tables/core/TableTexts.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace {
const QString SetFieldName = QStringLiteral("FieldName");
const QString SetFieldTitle = QStringLiteral("FieldTitle");
const QString SetFieldType = QStringLiteral("FieldType");
const QString SetFormul = QStringLiteral("Formul");
const QString Tick = QString::fromLatin1(TickFieldName);
}   // namespace

TableCore::TableCore(QObject* parent)
    : QObject(parent)
    , FDataTable(new DataTable(this))
    , FSettingTable(new DataTable(this))
{
    createSettingFields(FSettingTable);
    FFormula = std::make_unique<FormulaEngine>(FDataTable,
                                               [this]() -> const std::vector<GridColumn>& { return FColumns; });
    FView = new ViewOrder(
        FDataTable,
        [this](const QString& fieldName, RecordId record) {
            const int column = columnIndex(fieldName);
            if (column >= 0)
                return displayText(column, record);
            DataField* f = FDataTable->FindField(fieldName);
            return f ? f->StringAt(record) : QString();
        },
        this);
    FView->setProgress(&FProgress);
    connect(FDataTable, &DataTable::AfterInsert, this, &TableCore::DataTableAfterDelete);
    connect(FDataTable, &DataTable::AfterEdit, this, &TableCore::DataTableAfterDelete);
    connect(FDataTable, &DataTable::AfterPost, this, &TableCore::DataTableAfterDelete);
    connect(FDataTable, &DataTable::AfterDelete, this, &TableCore::DataTableAfterDelete);
    // A row written to is the user's row, blank or not.
    connect(FDataTable, &DataTable::RecordChanged, this, [this](RecordId id) { FAddedBlankRows.remove(id); });
    connect(FDataTable, &DataTable::RecordsRemoved, this, [this](const std::vector<RecordId>& ids) {
        for (const RecordId id : ids)
            FAddedBlankRows.remove(id);
    });
}

TableCore::~TableCore() = default;

void TableCore::markAddedBlankRow(RecordId record)
{
    if (record != NoRecord)
        FAddedBlankRows.insert(record);
}

bool TableCore::isBlankRow(RecordId record) const
{
    for (int f = 0; f < FDataTable->FieldCount(); ++f) {
        const DataField* field = FDataTable->Field(f);
        if (field->DataType() == DataFieldType::AutoInc || field->FieldName().compare(Tick, Qt::CaseInsensitive) == 0)
            continue;   // a formula column holds the auto-number; ticks are not values
        if (!field->IsNullAt(record))
            return false;
    }
    return true;
}

int TableCore::rowsToSave() const
{
    const std::vector<RecordId>& order = FDataTable->Order();
    std::size_t rows = order.size();
    while (rows > 0 && FAddedBlankRows.contains(order[rows - 1]) && isBlankRow(order[rows - 1]))
        --rows;
    return int(rows);
}

// Does nothing once the table has any field, so InitTable can call it again on a setting table
// that is already filled.
void TableCore::createSettingFields(DataTable* settingTable)
{
    if (settingTable->FieldCount() > 0)
        return;
    settingTable->AddField(SetFieldName, DataFieldType::String, 100);
    settingTable->AddField(SetFieldTitle, DataFieldType::String, 100);
    settingTable->AddField(SetFieldType, DataFieldType::String, 20);
    settingTable->AddField(SetFormul, DataFieldType::String, 500);
}

// Emits only on a real change of state. Saving also forgets the last caption, so that the first
// edit afterwards announces the changed caption again even if its text is the same as before.
void TableCore::setDataSaved(bool saved)
{
    const bool changed = saved != FDataSaved;
    FDataSaved = saved;
    if (saved)
        FLastCaption.clear();
    if (changed)
        emit dataSavedChanged(saved);
}

// For "/data/list.tbl" the caption is "* list.tbl"; a blank file name gets the text for a new
// table.
QString TableCore::changedCaption() const
{
    const QString name = FFileName.trimmed();
    if (name.isEmpty())
        return TxtNewTableChanged;
    return QStringLiteral("* ") + QFileInfo(name).fileName();
}

// Runs for every change signal of the data table, so the caption goes out only when it differs
// from the last one sent. While InitTable works its own posts and appends are ignored; otherwise a
// table just opened would count as changed.
void TableCore::DataTableAfterDelete()
{
    if (FInitializing)
        return;
    setDataSaved(false);
    const QString caption = changedCaption();
    if (caption != FLastCaption) {
        FLastCaption = caption;
        emit captionChanged(caption);
    }
}

GridColumn TableCore::columnFor(const QString& name, const QString& title, ColumnKind kind,
                                const QString& formula) const
{
    GridColumn c;
    c.FieldName = name;
    c.Caption = title;
    c.Kind = kind;
    c.Formula = kind == ColumnKind::AutoInc ? formula : QString();
    c.Width = c.isTick() ? 60 : 100;
    return c;
}

// The tick column goes to the front wherever its record stands in the setting table; the others
// keep the order in which they are placed.
void TableCore::placeColumn(GridColumn column)
{
    FFormula->columnsChanged();
    if (column.isTick())
        FColumns.insert(FColumns.begin(), std::move(column));
    else
        FColumns.push_back(std::move(column));
}

void TableCore::InitTable(bool vAddNewCol)
{
    FInitializing = true;
    struct Guard
    {
        TableCore* T;
        ~Guard() { T->FInitializing = false; }
    } guard{this};

    setDataSaved(true);
    FColumns.clear();
    FFormula->columnsChanged();
    if (FDataTable->Editing())
        FDataTable->Post();
    createSettingFields(FSettingTable);
    resetFormulStack();

    DataField* name = FSettingTable->FieldByName(SetFieldName);
    DataField* title = FSettingTable->FieldByName(SetFieldTitle);
    DataField* type = FSettingTable->FieldByName(SetFieldType);
    DataField* formul = FSettingTable->FieldByName(SetFormul);
    bool hasTick = false;
    for (RecordId id : FSettingTable->Order()) {
        const QString fieldName = name->StringAt(id);
        const ColumnKind kind = columnKindFromName(type->StringAt(id));
        if (fieldName == Tick)
            hasTick = true;
        if (!FDataTable->FindField(fieldName))
            continue;   // a schema record without its field has nothing to show
        placeColumn(columnFor(fieldName, title->StringAt(id), kind, formul->StringAt(id)));
    }
    emit formulaRefreshRequested();

    if (!hasTick) {
        if (FDataTable->FindField(Tick)) {
            FSettingTable->Append();
            name->SetAsString(Tick);
            title->SetAsString(TxtTickTitle);
            type->SetAsString(columnKindName(ColumnKind::Boolean));
            FSettingTable->Post();
            placeColumn(columnFor(Tick, TxtTickTitle, ColumnKind::Boolean, {}));
        } else {
            AddNewCol(Tick, TxtTickTitle, ColumnKind::Boolean, false);
        }
        // The row and clipboard operations take the first field for the tick column.
        FDataTable->MoveField(Tick, 0);
    }
    if (vAddNewCol && FDataTable->FieldCount() == 1)
        AddNewCol(QString(), QString(), ColumnKind::String, true);

    FDataTable->Append();
    FDataTable->Post();
    FAddedBlankRows = {FDataTable->CurrentId()};
    emit columnsReset();
}

// Returns the first free name without reserving it: with C1 to C3 present it gives C4 and stores 4
// as the hint, so asking again before the field is added gives C4 again. The hint's key ignores
// case, so "c" and "C" share one.
QString TableCore::newColName(const QString& base) const
{
    // Every number below the hint is taken as long as no field has gone since it was set, so a
    // run of new columns does not try C1, C2, ... again each time.
    if (FNameHintsAt != FDataTable->fieldRemovals()) {
        // A removed field may have freed a lower number, so counting starts over from 1.
        FNameHints.clear();
        FNameHintsAt = FDataTable->fieldRemovals();
    }
    int& hint = FNameHints[base.toCaseFolded()];
    for (int n = std::max(hint, 1);; ++n) {
        const QString candidate = base + QString::number(n);
        if (!FDataTable->FindField(candidate)) {
            hint = n;
            return candidate;
        }
    }
}

// Adds the field, its grid column and its setting record, and returns the name actually used. With
// CanChangeColName a number is appended to ColName; without it the name is taken as given, and the
// caller must know that it is free. An empty title becomes the name.
QString TableCore::AddNewCol(const QString& ColName, const QString& Title, ColumnKind FieldType, bool CanChangeColName)
{
    // Checked before anything is changed, so a refused column leaves no trace in any of the three
    // places.
    if (FDataTable->FieldCount() >= MaxTableColumns)
        throw TableLimitError(TxtTooManyColumns.arg(MaxTableColumns),
                              QStringLiteral("A table has at most %1 columns").arg(MaxTableColumns));
    const QString base = ColName.isEmpty() ? QStringLiteral("C") : ColName;
    const QString name = CanChangeColName ? newColName(base) : base;
    const QString title = Title.isEmpty() ? name : Title;
    if (FDataTable->Editing())
        FDataTable->Post();
    FDataTable->AddField(name, fieldTypeOfKind(FieldType), fieldSizeOfKind(FieldType));

    GridColumn column = columnFor(name, title, FieldType, {});
    if (!column.isTick())
        column.Width = 100;
    placeColumn(column);

    FSettingTable->Append();
    FSettingTable->FieldByName(SetFieldName)->SetAsString(name);
    FSettingTable->FieldByName(SetFieldTitle)->SetAsString(title);
    FSettingTable->FieldByName(SetFieldType)->SetAsString(columnKindName(FieldType));
    FSettingTable->Post();
    if (FieldType == ColumnKind::AutoInc)
        emit formulaRefreshRequested();
    emit columnsReset();
    return name;
}

// Removes the column from each place on its own, so a leftover in just one of them goes as well.
// The result tells only whether the data field existed.
bool TableCore::removeColumn(const QString& fieldName)
{
    if (FDataTable->Editing())
        FDataTable->Post();
    const bool existed = FDataTable->FindField(fieldName) != nullptr;
    FDataTable->RemoveField(fieldName);
    const int index = columnIndex(fieldName);
    if (index >= 0)
        FColumns.erase(FColumns.begin() + index);
    FFormula->columnsChanged();
    if (FSettingTable->Locate(SetFieldName, fieldName))
        FSettingTable->Delete();
    emit columnsReset();
    return existed;
}

QString TableCore::columnTitle(const QString& fieldName) const
{
    DataField* name = FSettingTable->FieldByName(SetFieldName);
    DataField* title = FSettingTable->FieldByName(SetFieldTitle);
    for (RecordId id : FSettingTable->Order())
        if (name->TextAt(id) == fieldName)
            return title->StringAt(id);
    return {};
}

// The title stands in the setting record, which InitTable reads, and in the grid column, which is
// shown now; both have to change. The formula engine is told as well.
void TableCore::setColumnTitle(const QString& fieldName, const QString& title)
{
    if (FSettingTable->Locate(SetFieldName, fieldName)) {
        FSettingTable->Edit();
        FSettingTable->FieldByName(SetFieldTitle)->SetAsString(title);
        FSettingTable->Post();
    }
    const int index = columnIndex(fieldName);
    if (index >= 0)
        FColumns[std::size_t(index)].Caption = title;
    FFormula->columnsChanged();
    emit columnsReset();
}

// Compares titles exactly, case included. If "Name" and "Name1" are taken, the answer "Name"
// becomes "Name2"; a free title comes back as it is.
QString TableCore::uniqueTitle(const QString& answer) const
{
    DataField* title = FSettingTable->FieldByName(SetFieldTitle);
    auto taken = [&](const QString& t) {
        for (RecordId id : FSettingTable->Order())
            if (title->StringAt(id) == t)
                return true;
        return false;
    };
    if (!taken(answer))
        return answer;
    for (int n = 1;; ++n)
        if (!taken(answer + QString::number(n)))
            return answer + QString::number(n);
}

// Field names are compared without case. A record whose type text is not a known kind is passed
// over, and without a usable record the column counts as text.
ColumnKind TableCore::columnKind(const QString& fieldName) const
{
    DataField* name = FSettingTable->FieldByName(SetFieldName);
    DataField* type = FSettingTable->FieldByName(SetFieldType);
    for (RecordId id : FSettingTable->Order())
        if (name->StringAt(id).compare(fieldName, Qt::CaseInsensitive) == 0 && isColumnKindName(type->StringAt(id)))
            return columnKindFromName(type->StringAt(id));
    return ColumnKind::String;
}

int TableCore::columnIndex(const QString& fieldName) const
{
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Moves only the grid column; field and setting records keep their order. The tick column cannot
// be moved, nor can another take its place at the front.
void TableCore::moveColumn(int from, int to)
{
    const int n = columnCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    if (FColumns[std::size_t(from)].isTick())
        return;
    // A drop on the tick lands just behind it. This can make the target equal the source, hence
    // the second comparison.
    if (to == 0 && n > 1 && FColumns.front().isTick())
        to = 1;
    if (from == to)
        return;
    GridColumn column = FColumns[std::size_t(from)];
    FColumns.erase(FColumns.begin() + from);
    // to is the index the column has afterwards: moving 1 to 3 in tick, A, B, C removes A and
    // inserts it at the end, giving tick, B, C, A.
    FColumns.insert(FColumns.begin() + to, std::move(column));
    FFormula->columnsChanged();
    emit columnsReset();
}

// Changes the stored width without emitting a signal, unlike the other column setters.
void TableCore::setColumnWidth(int index, int width)
{
    if (index >= 0 && index < columnCount())
        FColumns[std::size_t(index)].Width = width;
}

void TableCore::setColumnVisible(int index, bool visible)
{
    if (index < 0 || index >= columnCount() || FColumns[std::size_t(index)].isTick())
        return;
    FColumns[std::size_t(index)].Visible = visible;
    emit columnsReset();
}

// Takes over a complete set of columns and enforces only that the tick comes first.
void TableCore::setColumns(std::vector<GridColumn> columns)
{
    auto tick = std::find_if(columns.begin(), columns.end(), [](const GridColumn& c) { return c.isTick(); });
    // Rotating keeps the order of the rest: A, B, tick, C becomes tick, A, B, C.
    if (tick != columns.end() && tick != columns.begin())
        std::rotate(columns.begin(), tick, tick + 1);
    FColumns = std::move(columns);
    FFormula->columnsChanged();
    emit columnsReset();
    emit formulaRefreshRequested();
}

QString TableCore::GetFieldAsString(const QString& fieldName, bool calcFormul)
{
    return FFormula->GetFieldAsString(fieldName, calcFormul);
}

QString TableCore::displayText(int column, RecordId record)
{
    if (column < 0 || column >= columnCount())
        return {};
    return FFormula->displayText(FColumns[std::size_t(column)], record);
}

// ------------------------------------------------------------------------------------------ ticks

DataField* TableCore::tickField() const
{
    return FDataTable->FindField(Tick);
}

// BoolAt can give something other than 0 or 1 for a cell, so a row counts as ticked only at
// exactly 1.
bool TableCore::isTicked(RecordId record) const
{
    DataField* tick = tickField();
    return tick && tick->BoolAt(record) == 1;
}

// Counts over all records of the data table, while tickOperation changes only those in the view.
int TableCore::tickedCount() const
{
    DataField* tick = tickField();
    if (!tick)
        return 0;
    int n = 0;
    for (RecordId id : FDataTable->Order())
        n += tick->BoolAt(id) == 1;
    return n;
}

// Writes the ticks straight into the field instead of editing row by row, then reports the whole
// change once through NotifyBulkChange. Controls stay disabled meanwhile and must be enabled again
// at the end.
void TableCore::tickOperation(TickOp op)
{
    if (FDataTable->Editing())
        FDataTable->Post();
    DataField* tick = tickField();
    if (!tick)
        return;
    FDataTable->DisableControls();
    const int recNo = FDataTable->RecNo();
    // A copy, so the loop does not depend on the view's own list while ticks change.
    const std::vector<RecordId> rows = FView->records();
    FProgress.setMax(int(rows.size()) - 1);
    int i = 0;
    for (RecordId id : rows) {
        switch (op) {
        case TickOp::Check: tick->SetBoolAt(id, 1); break;
        case TickOp::Uncheck: tick->SetBoolAt(id, 0); break;
        // A cell that is neither 1 nor 0 is treated as unticked and becomes ticked.
        case TickOp::Invert: tick->SetBoolAt(id, tick->BoolAt(id) == 1 ? 0 : 1); break;
        }
        FProgress.setPosition(i++);
    }
    FProgress.reset();
    if (recNo > 0)
        FDataTable->SetRecNo(recNo);
    if (!rows.empty())
        FDataTable->NotifyBulkChange();
    FDataTable->EnableControls();
}

void TableCore::CheckTicks()
{
    tickOperation(TickOp::Check);
}

void TableCore::UnCheckTicks()
{
    tickOperation(TickOp::Uncheck);
}

void TableCore::InvertTicks()
{
    tickOperation(TickOp::Invert);
}

// Unlike tickOperation this goes through Edit and Post, so the table's signals report the change.
// An edit still open is posted first, because the cursor moves to the record, and it stays there.
void TableCore::toggleTick(RecordId record)
{
    DataField* tick = tickField();
    if (!tick || !FDataTable->IsLive(record))
        return;
    if (FDataTable->Editing())
        FDataTable->Post();
    FDataTable->GotoRecord(record);
    FDataTable->Edit();
    tick->SetAsBoolean(tick->BoolAt(record) != 1);
    FDataTable->Post();
}

// ----------------------------------------------------------------------------------------- search

QString TableCore::upperLatin(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

namespace {

// Whether the text of some number could hold the needle: numbers are written with digits, sign,
// point and exponent, or as INF / NAN.
bool NumberTextCanHold(const QString& upperNeedle)
{
    for (QChar c : upperNeedle)
        if (!QStringView(u"0123456789+-.EINFA").contains(c))
            return false;
    return true;
}

// An auto-number written as QString::number writes it, without allocating; the text's size.
qsizetype IntText(std::int32_t value, char16_t (&out)[12])
{
    char16_t reversed[12];
    qsizetype n = 0;
    // Widened before negating, because the smallest 32-bit value has no positive counterpart in 32
    // bits.
    std::int64_t v = value < 0 ? -std::int64_t(value) : value;
    do {
        reversed[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    qsizetype size = 0;
    if (value < 0)
        out[size++] = u'-';
    while (n > 0)
        out[size++] = reversed[--n];
    return size;
}

}   // namespace

bool TableCore::matchesText(QStringView stored, const QString& upperNeedle)
{
    return SearchNeedle(upperNeedle, LetterMatch::Exact).matches(stored);
}

bool TableCore::SearchText(const QString& AText, TSearchDirection Direction, int* foundField, LetterMatch match)
{
    if (FDataTable->Editing())
        FDataTable->Post();
    // The rows the grid shows, in its order: a row hidden by a column filter is never a hit.
    const int count = FView->rowCount();
    const int remembered = FDataTable->RecNo();
    if (AText.isEmpty() || count == 0)
        return false;
    const SearchNeedle matcher(AText, match);
    const QString& needle = matcher.folded();
    FDataTable->DisableControls();
    // -1: the current record is not shown (hidden by a filter); the search then starts at the end
    // it walks from.
    const int at = FDataTable->IsEmpty() ? -1 : FView->rowOf(FDataTable->CurrentId());
    int start, stop, step, progressMax;
    if (Direction == SDown) {
        progressMax = count - 1 - at;
        start = at + 1 < count ? at + 1 : count - 1;
        stop = count;
        step = 1;
    } else {
        start = at < 0 ? count - 1 : std::max(at - 1, 0);
        progressMax = start + 1;
        stop = -1;
        step = -1;
    }
    FProgress.setMax(progressMax);

    // How each field but the first is examined, in field order: texts in place, booleans by the
    // two texts they can have, numbers through their text unless no number's text can hold the
    // needle.
    struct Probe
    {
        enum class Kind { Text, Boolean, AutoNumber, Number } K;
        int Index;
        DataField* Field;
        DataField::TextStore Texts;
        bool TrueHit = false;
        bool FalseHit = false;
    };
    std::vector<Probe> probes;
    const bool numbers = NumberTextCanHold(needle);
    for (int f = 1; f < FDataTable->FieldCount(); ++f) {
        DataField* field = FDataTable->Field(f);
        switch (field->DataType()) {
        case DataFieldType::String: probes.push_back({Probe::Kind::Text, f, field, field->textStore()}); break;
        case DataFieldType::Boolean: {
            Probe p{Probe::Kind::Boolean, f, field, {}};
            p.TrueHit = matcher.matches(u"True");
            p.FalseHit = matcher.matches(u"False");
            if (p.TrueHit || p.FalseHit)
                probes.push_back(p);
            break;
        }
        case DataFieldType::AutoInc:
            if (numbers)
                probes.push_back({Probe::Kind::AutoNumber, f, field, {}});
            break;
        case DataFieldType::Float:
        case DataFieldType::Currency:
            if (numbers)
                probes.push_back({Probe::Kind::Number, f, field, {}});
            break;
        }
    }

    // The bar moves once per whole percent: positions are passed on only where that changes.
    qint64 examined = 0, nextReport = 1;
    for (int row = start; row != stop; row += step) {
        const RecordId id = FView->recordAt(row);
        for (const Probe& p : probes) {
            bool hit = false;
            switch (p.K) {
            case Probe::Kind::Text: {
                const std::uint32_t size = p.Texts.Lengths[id];
                hit = size != DataField::NullLength
                      && matcher.matches(p.Texts.Chars + p.Texts.Offsets[id], qsizetype(size));
                break;
            }
            case Probe::Kind::Boolean: {
                const int b = p.Field->BoolAt(id);
                hit = b == 1 ? p.TrueHit : (b == 0 && p.FalseHit);
                break;
            }
            case Probe::Kind::AutoNumber: {
                char16_t digits[12];
                const qsizetype size = IntText(p.Field->IntAt(id), digits);
                hit = matcher.matches(digits, size);
                break;
            }
            case Probe::Kind::Number: hit = matcher.matches(p.Field->StringAt(id)); break;
            }
            if (hit) {
                FDataTable->GotoRecord(id);
                if (foundField)
                    *foundField = p.Index;
                FProgress.reset();
                FDataTable->EnableControls();
                return true;
            }
        }
        if (++examined >= nextReport) {
            FProgress.setPosition(int(examined));
            const qint64 percent = progressMax > 0 ? examined * 100 / progressMax : 0;
            nextReport = progressMax > 0 ? std::max(examined + 1, ((percent + 1) * progressMax + 99) / 100)
                                         : std::numeric_limits<qint64>::max();
        }
    }
    FProgress.reset();
    FDataTable->EnableControls();
    FDataTable->SetRecNo(remembered);
    return false;
}
