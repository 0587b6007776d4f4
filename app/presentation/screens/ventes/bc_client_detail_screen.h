#pragma once

#include <optional>

#include "app/data/models/ventes/app_bon_commande_client.h"
#include "app/presentation/screens/ventes/detail_document_vente.h"
#include "platform/state/abonnement.h"

// One client order followed live (/bons-commande-clients/:bcClientId), titled "Détail du bon de commande":
// besides the shared actions, "Modifier" ("modifier") and "Confirmer" ("confirmer") for a draft, "Convertir
// en vente" ("convertirEnVente") while convertible, "Annuler ce bon de commande" ("annulerBc", after a
// confirmation dialog) for both, and "Converti en vente." ("noteConversion") once sold.
class BcClientDetailScreen final : public DetailDocumentVente
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BcClientDetailScreen)

public:
    BcClientDetailScreen(Conteneur& conteneur, QString bcId, QWidget* parent = nullptr);
    ~BcClientDetailScreen() override;

private:
    void ajouterActions(QWidget* parent, QVBoxLayout* colonne) override;
    QCoro::Task<QByteArray> genererPdf(const SourcesPdf& sources, bool avecSignature) override;
    QCoro::Task<> enregistrerPdfUrl(QString boutiqueId, QString url) override;
    QCoro::Task<> annuler();

    std::optional<AppBonCommandeClient> m_bc;
    Abonnement m_suivi;
};
