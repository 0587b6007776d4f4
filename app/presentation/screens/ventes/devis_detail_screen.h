#pragma once

#include <optional>

#include "app/data/models/ventes/app_devis.h"
#include "app/presentation/screens/ventes/detail_document_vente.h"
#include "platform/state/abonnement.h"

// One quote followed live (/devis/:devisId), titled "Détail du devis": "Valable jusqu'au d/M/yyyy"
// ("validite") and, besides the shared actions, "Modifier" ("modifier") and "Envoyer" ("envoyer") for a
// stored draft, "Marquer accepté" ("marquerAccepte") and "Marquer refusé" ("marquerRefuse") while displayed
// as sent, the two conversions ("convertirEnBcClient", "convertirEnVente") while convertible, and the
// conversion note ("noteConversion").
class DevisDetailScreen final : public DetailDocumentVente
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DevisDetailScreen)

public:
    DevisDetailScreen(Conteneur& conteneur, QString devisId, QWidget* parent = nullptr);
    ~DevisDetailScreen() override;

private:
    void ajouterInformations(QWidget* parent, QVBoxLayout* colonne) override;
    void ajouterActions(QWidget* parent, QVBoxLayout* colonne) override;
    QCoro::Task<QByteArray> genererPdf(const SourcesPdf& sources, bool avecSignature) override;
    QCoro::Task<> enregistrerPdfUrl(QString boutiqueId, QString url) override;
    void _changerStatut(const QString& statut);

    std::optional<AppDevis> m_devis;
    Abonnement m_suivi;
};
