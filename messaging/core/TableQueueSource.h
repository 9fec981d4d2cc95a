#pragma once

#include "messaging/core/QueueBuild.h"

#include <QHash>

class TField;
class TTableCore;

// The active table as the queue builders read it, rows in record order. A formula column gives
// the value the grid shows, not its stored auto-number. While the source lives the table's views
// do not repaint; when it goes, the table's current row is its last row.
class TTableQueueSource final : public QueueSourceTable
{
public:
    explicit TTableQueueSource(TTableCore& table);
    ~TTableQueueSource() override;
    Q_DISABLE_COPY_MOVE(TTableQueueSource)

    qsizetype rowCount() const override;
    // Raises the data layer's DatabaseError when the table has no such field.
    QString fieldAsString(qsizetype row, const QString& fieldName) const override;
    bool ticked(qsizetype row) const override;
    QList<FieldInfo> fields() const override;

private:
    TTableCore& FTable;
    mutable QHash<QString, TField*> FFields;
};
