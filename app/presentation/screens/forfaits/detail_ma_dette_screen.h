#pragma once

#include <QPointer>
#include <QString>

#include "platform/state/vue_observatrice.h"

class QVBoxLayout;

// "Détail de la dette" for the network actor who owes it, read-only: the debt's card (values named
// "valeurCredits", "valeurStatut", ...) and its repayments ("carteRemboursement"). "Dette introuvable."
// and "— Accès restreint —" in "etatMaDette".
class DetailMaDetteScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailMaDetteScreen)

public:
    DetailMaDetteScreen(Conteneur& conteneur, QString detteId, QWidget* parent = nullptr);

private:
    void construire(Lecteur& l);

    QString m_detteId;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
};
