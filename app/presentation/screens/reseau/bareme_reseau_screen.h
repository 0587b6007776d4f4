#pragma once

#include <QDateTime>
#include <QString>

#include "platform/state/vue_observatrice.h"

struct BaremeReseau;
class QScrollArea;
class QStackedLayout;

// The commission scale applied to the signed-in actor, from baremeReseauProvider: the introduction
// ("introBareme", "noteBareme"), the commissions with their source badges ("badgeCreation", "badgeRecharge"),
// the rows (value labels "valeur_<row>"), the transfer fee and "Dernière mise à jour : " ("derniereMaj").
// A failure shows "etatBareme" and "Réessayer" ("reessayerBareme"), a new call.
class BaremeReseauScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaremeReseauScreen)

public:
    explicit BaremeReseauScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    // DD/MM/ and the year as its plain number.
    static QString _date(const QDateTime& date);

private:
    QWidget* construireBareme(const BaremeReseau& bareme);

    QStackedLayout* m_pages = nullptr;
    QWidget* m_bareme = nullptr;
};
