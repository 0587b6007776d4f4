#pragma once

#include <functional>

#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>

#include "platform/values/valeur.h"

// One queued operation as its replay sees it: the payload decoded (timestamps in their typed form).
struct OperationRejouee {
    QString boutiqueId;
    QString appareilId; // the device that queued it
    Carte payload;
    // Sent with every write of the replay, so that a send already applied is not applied again.
    QString idOperation;
};

// The replay of an operation type that another feature owns; completes when applied, fails otherwise.
using GestionnaireRejeu = std::function<QCoro::Task<>(OperationRejouee)>;
using GestionnairesRejeu = QHash<QString, GestionnaireRejeu>;
