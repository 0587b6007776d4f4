#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/sqlite/description_table.h"

// An operation made offline, waiting to be sent (the pending-operations queue).
// One field per column of operations_en_attente_table, in column order.
struct OperationsEnAttenteTableData {
    qint64 id{};
    QString boutiqueId;
    QString type;
    QString payloadJson;
    QDateTime dateCreation;
    QString appareilId;
    QString statut;
    std::optional<QString> messageErreur;
    std::optional<QString> utilisateurUid;

    friend bool operator==(const OperationsEnAttenteTableData&,
                           const OperationsEnAttenteTableData&) = default;
};

// Insert/update set of operations_en_attente_table: the columns that hold a value are written, the others are
// left as they are.
struct OperationsEnAttenteTableCompanion {
    std::optional<qint64> id;
    std::optional<QString> boutiqueId;
    std::optional<QString> type;
    std::optional<QString> payloadJson;
    std::optional<QDateTime> dateCreation;
    std::optional<QString> appareilId;
    std::optional<QString> statut;
    std::optional<std::optional<QString>> messageErreur;
    std::optional<std::optional<QString>> utilisateurUid;
};

struct OperationsEnAttenteTable {
    static const DescriptionTable<OperationsEnAttenteTableData, OperationsEnAttenteTableCompanion>&
    description();
    // CREATE TABLE of the current schema.
    static QString creation();
};
