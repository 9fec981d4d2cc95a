/*
 * Gives the queue builders a source table held in memory: rows are name-to-text maps beside a
 * parallel list of ticks, and reads check the schema first, so an unknown column throws.
 */
#pragma once

#include "messaging/core/QueueBuild.h"

#include <QHash>
#include <stdexcept>

// A small in-memory table for the queue builders: columns in schema order, rows in record order.
class FakeTable final : public QueueSourceTable
{
public:
    explicit FakeTable(QList<FieldInfo> fields) : FFields(std::move(fields)) {}

    void addRow(const QStringList& values, bool tick = false)
    {
        // A row shorter than the schema leaves its last fields unset, and they read back as empty
        // text; values beyond the schema are dropped.
        QHash<QString, QString> row;
        for (qsizetype i = 0; i < FFields.size() && i < values.size(); ++i)
            row.insert(FFields[i].name, values[i]);
        FRows.append(row);
        FTicks.append(tick);
    }

    qsizetype rowCount() const override { return FRows.size(); }
    QString fieldAsString(qsizetype row, const QString& fieldName) const override
    {
        // Counted before the name is checked, so a read that throws counts too.
        ++FReads;
        for (const FieldInfo& f : FFields) {
            if (f.name == fieldName)
                return FRows[row].value(fieldName);
        }
        throw std::runtime_error("Field '" + fieldName.toStdString() + "' not found");
    }
    bool ticked(qsizetype row) const override { return FTicks[row]; }
    QList<FieldInfo> fields() const override { return FFields; }

    mutable qsizetype FReads = 0;

private:
    QList<FieldInfo> FFields;
    QList<QHash<QString, QString>> FRows;
    QList<bool> FTicks;
};

inline FieldInfo Field(const QString& name, const QString& kind = QStringLiteral("ftString"))
{
    return {name, QStringLiteral("عنوان ") + name, kind};
}
