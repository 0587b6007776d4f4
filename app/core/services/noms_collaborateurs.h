#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

// The display names that resoudreNomsCollaborateurs gives for the uids of the shop: no call without uid,
// and any failure absorbed (the names are only shown). A uid without a name is absent.
QCoro::Task<QHash<QString, QString>> resoudreNomsCollaborateurs(QString boutiqueId, QStringList uids);
