#pragma once

#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "app/data/models/forfaits/app_dette_credit_talvo.h"
#include "platform/state/vue_observatrice.h"

class QVBoxLayout;

// "Détail de la dette" for the super-administrator: the live debt in a card (values named "valeurActeur",
// "valeurStatut", ..., the dealer's wallet "valeurOvami", "…" until known), "Enregistrer un
// remboursement" ("enregistrerRemboursement") and "Prélever sur le Ovami" ("prelever"), enabled while the
// debt is open ("noteSoldee" otherwise), and the history of repayments ("carteRemboursement").
// "Dette introuvable." and "— Accès restreint —" in "etatDetail".
class DetailDetteCreditTalvoScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailDetteCreditTalvoScreen)

public:
    DetailDetteCreditTalvoScreen(Conteneur& conteneur, QString detteId, QWidget* parent = nullptr);

private:
    void construire(Lecteur& l);
    QWidget* contenu(Lecteur& l, const AppDetteCreditTalvo& dette);
    QCoro::Task<> ouvrir(bool prelevement);

    QString m_detteId;
    std::optional<AppDetteCreditTalvo> m_dette;
    std::optional<double> m_ovami;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
};
