#pragma once

#include <optional>

#include "app/data/models/ventes/app_bon_commande_client.h"
#include "app/data/models/ventes/app_devis.h"
#include "app/domain/entities/bc_prefill_demande_catalogue.h"
#include "app/presentation/screens/ventes/editeur_document_vente.h"

// The client-order editor (/bons-commande-clients/nouveau): a new order, the stored order given, a new
// order filled from an accepted quote, or from a public-catalogue request (whose left-out lines and
// inactive client give amber warnings). The order id is drawn once, so a second save after an uncertain
// failure finds the order already stored. A creation shows "Bon de commande créé." and, for a request,
// gives bonCommandeCree then closes, otherwise puts the order's detail in the editor's place; a
// modification shows "Bon de commande modifié." and closes.
class CreateBcClientScreen final : public EditeurDocumentVente
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateBcClientScreen)

public:
    // At most one source is used: the order, else the quote, else the request.
    explicit CreateBcClientScreen(Conteneur& conteneur,
                                  std::optional<AppBonCommandeClient> bc = std::nullopt,
                                  std::optional<AppDevis> devis = std::nullopt,
                                  std::optional<BcPrefillDemandeCatalogue> demande = std::nullopt,
                                  QWidget* parent = nullptr);
    ~CreateBcClientScreen() override;

    const QString& bcId() const { return m_bcId; }
    const QStringList& avertissements() const { return m_avertissements; }

signals:
    // The order created from the request, just before the editor closes.
    void bonCommandeCree(const QString& bcId);

private:
    void remplir(const QList<ArticlesTableData>& articlesCaches) override;
    void remplirDepuisDemande(const QList<ArticlesTableData>& articlesCaches);
    QCoro::Task<> sauvegarder(QString uid,
                              QString boutiqueId,
                              QList<AppLigneDocumentVente> lignes,
                              Nombre remiseGlobale,
                              std::optional<QString> notes) override;

    std::optional<AppBonCommandeClient> m_bc;
    std::optional<AppDevis> m_devis;
    std::optional<BcPrefillDemandeCatalogue> m_demande;
    QString m_bcId;
};
