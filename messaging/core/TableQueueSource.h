#pragma once

#include "messaging/core/QueueBuild.h"

#include <QHash>

class DataField;
class TableCore;

// The active table as the queue builders read it, rows in record order. A formula column gives
// the value the grid shows, not its stored auto-number. While the source lives the table's views
// do not repaint; when it goes, the table's current row is its last row if rows were read (a
// build refused before reading, or a look at the columns, leaves the user's row alone).
class TableQueueSource final : public QueueSourceTable
{
public:
    explicit TableQueueSource(TableCore& table);
    ~TableQueueSource() override;
    Q_DISABLE_COPY_MOVE(TableQueueSource)

    qsizetype rowCount() const override;
    // Raises the data layer's DatabaseError when the table has no such field.
    QString fieldAsString(qsizetype row, const QString& fieldName) const override;
    bool ticked(qsizetype row) const override;
    QList<FieldInfo> fields() const override;

private:
    TableCore& FTable;
    mutable bool FRowsRead = false;
    mutable QHash<QString, DataField*> FFields;
};
